#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/EnumTable.h"
#include <memory>
#include <vector>

namespace pb {

class Sprite;

// The sheep's hop cycle, frame by frame, in white and in four colours: entry
// k of every array is the same pose. The white array sets the frame count.
class SheepSpriteArrays : public Behaviour {
public:
    PB_ENUM(SHEEP_COLOUR, WHITE, BLUE, GREEN, RED, YELLOW, MAX)

    static inline Ref<SheepSpriteArrays> g_Inst;
    static void Reflect(TypeBuilder<SheepSpriteArrays>& t);
    void Awake() override;
    void OnDestroy() override;

    // Index in the white frames, the first match; -1 when absent.
    int GetMyCurrFrameIndexFromSprite(const std::shared_ptr<Sprite>& xSprite) const;
    int GetNumFrames() const { return static_cast<int>(m_SheepSpritesWhite.size()); }
    std::shared_ptr<Sprite> GetWhiteFrame(int iIndex) const;
    // WHITE and any value that is no colour pick the white frames.
    std::shared_ptr<Sprite> GetColourFrame(int iFrame, SHEEP_COLOUR eCol) const;

    // Authored.
    std::vector<std::shared_ptr<Sprite>> m_SheepSpritesWhite;
    std::vector<std::shared_ptr<Sprite>> m_SheepSpritesBlue;
    std::vector<std::shared_ptr<Sprite>> m_SheepSpritesGreen;
    std::vector<std::shared_ptr<Sprite>> m_SheepSpritesRed;
    std::vector<std::shared_ptr<Sprite>> m_SheepSpritesYellow;
};

} // namespace pb
