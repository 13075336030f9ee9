#include "book/PageSoundEffect.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"

namespace pb {

void PageSoundEffect::Reflect(TypeBuilder<PageSoundEffect>& t) {
    t.Field("m_Sound", &PageSoundEffect::m_Sound)
        .Field("m_TopLeftTextureCoords", &PageSoundEffect::m_TopLeftTextureCoords)
        .Field("m_BottomRightTextureCoords", &PageSoundEffect::m_BottomRightTextureCoords)
        .Field("m_TextureSize", &PageSoundEffect::m_TextureSize)
        .Field("m_bAllowPitchVar", &PageSoundEffect::m_bAllowPitchVar);
}
PB_REGISTER_TYPE(PageSoundEffect)

void PageSoundEffect::Update() {
    if (m_fTimeBeforeCanPlayAgain > 0) {
        m_fTimeBeforeCanPlayAgain -= Time::DeltaTime();
        if (m_fTimeBeforeCanPlayAgain < 0) m_fTimeBeforeCanPlayAgain = 0;
    }
}

void PageSoundEffect::SoundPlayed() {
    m_fTimeBeforeCanPlayAgain = m_Sound ? m_Sound->Length() * COOL_DOWN_SHARE_OF_CLIP : 0.0f;
}

} // namespace pb
