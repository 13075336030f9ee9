/*
 * Keeps the sheep's hop frames and translates between a sprite and its frame number. A sheep looks
 * up its starting sprite among the white frames, then steps the number itself and asks for the
 * white and coloured pictures at that number. Lookups change nothing, so all sheep can share the
 * one instance in g_Inst.
 */
#include "activities/SheepSpriteArrays.h"
#include "platform/data/Reflect.h"
#include "platform/render/Sprite.h"

namespace pb {

void SheepSpriteArrays::Reflect(TypeBuilder<SheepSpriteArrays>& t) {
    t.Describe("The frames of the jumping sheep, by colour")
        .Field("m_SheepSpritesWhite", &SheepSpriteArrays::m_SheepSpritesWhite, "The white sheep's hop, frame by frame")
        .Field("m_SheepSpritesBlue", &SheepSpriteArrays::m_SheepSpritesBlue, "The blue sheep's hop")
        .Field("m_SheepSpritesGreen", &SheepSpriteArrays::m_SheepSpritesGreen, "The green sheep's hop")
        .Field("m_SheepSpritesRed", &SheepSpriteArrays::m_SheepSpritesRed, "The red sheep's hop")
        .Field("m_SheepSpritesYellow", &SheepSpriteArrays::m_SheepSpritesYellow, "The yellow sheep's hop");
}
PB_REGISTER_TYPE(SheepSpriteArrays)

void SheepSpriteArrays::Awake() { BindInstance(g_Inst, this); }

void SheepSpriteArrays::OnDestroy() { ReleaseInstance(g_Inst, this); }

int SheepSpriteArrays::GetMyCurrFrameIndexFromSprite(const std::shared_ptr<Sprite>& xSprite) const {
    if (!xSprite) return -1;
    // Compares pointers, not pictures: an equal image held by another Sprite object does not
    // match. A sprite listed at 2 and 5 gives 2.
    for (size_t i = 0; i < m_SheepSpritesWhite.size(); ++i)
        if (m_SheepSpritesWhite[i] == xSprite) return static_cast<int>(i);
    return -1;
}

namespace {
// The sign is tested before the cast, since a negative int would become a huge size_t. With 8
// frames, 7 is the last valid index; 8 gives null.
std::shared_ptr<Sprite> At(const std::vector<std::shared_ptr<Sprite>>& a, int i) {
    return i >= 0 && static_cast<size_t>(i) < a.size() ? a[static_cast<size_t>(i)] : nullptr;
}
} // namespace

std::shared_ptr<Sprite> SheepSpriteArrays::GetWhiteFrame(int iIndex) const { return At(m_SheepSpritesWhite, iIndex); }

// A colour array shorter than the white one gives null for its missing frames, with no fallback to
// white.
std::shared_ptr<Sprite> SheepSpriteArrays::GetColourFrame(int iFrame, SHEEP_COLOUR eCol) const {
    switch (eCol) {
    case BLUE: return At(m_SheepSpritesBlue, iFrame);
    case GREEN: return At(m_SheepSpritesGreen, iFrame);
    case RED: return At(m_SheepSpritesRed, iFrame);
    case YELLOW: return At(m_SheepSpritesYellow, iFrame);
    default: return At(m_SheepSpritesWhite, iFrame);
    }
}

} // namespace pb
