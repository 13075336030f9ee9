/*
 * Keeps the cool-down of a touch sound: SoundPlayed sets the wait from the clip's length, Update
 * counts it down, and CanPlaySound opens again at zero. The caller plays the clip itself and must
 * call SoundPlayed afterwards.
 */
#include "book/PageSoundEffect.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"

namespace pb {

void PageSoundEffect::Reflect(TypeBuilder<PageSoundEffect>& t) {
    t.Describe("A touch sound on a page's picture: a rectangle in picture pixels and the clip it plays")
        .Field("m_Sound", &PageSoundEffect::m_Sound, "The clip played when the rectangle is touched")
        .Field("m_TopLeftTextureCoords", &PageSoundEffect::m_TopLeftTextureCoords,
               "The rectangle's top-left corner in picture pixels, x from the left, y from the top")
        .Field("m_BottomRightTextureCoords", &PageSoundEffect::m_BottomRightTextureCoords,
               "The rectangle's bottom-right corner in picture pixels")
        .Field("m_TextureSize", &PageSoundEffect::m_TextureSize,
               "The picture's size in pixels (1920 x 1080 for a page)")
        .Field("m_bAllowPitchVar", &PageSoundEffect::m_bAllowPitchVar, "Plays a little higher or lower each time");
}
PB_REGISTER_TYPE(PageSoundEffect)

void PageSoundEffect::Update() {
    if (m_fTimeBeforeCanPlayAgain > 0) {
        m_fTimeBeforeCanPlayAgain -= Time::DeltaTime();
        // Stops at exactly zero, so the countdown rests until the next sound.
        if (m_fTimeBeforeCanPlayAgain < 0) m_fTimeBeforeCanPlayAgain = 0;
    }
}

// A 5 s clip blocks replays for 5 * 0.6 = 3 s. Without a clip there is no wait.
void PageSoundEffect::SoundPlayed() {
    m_fTimeBeforeCanPlayAgain = m_Sound ? m_Sound->Length() * COOL_DOWN_SHARE_OF_CLIP : 0.0f;
}

} // namespace pb
