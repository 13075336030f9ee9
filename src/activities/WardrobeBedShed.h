#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace pb {

class AnimateTobbinTransform;

// The page where the hero peeps out of the wardrobe, the bed and the shed in
// turn, in time with the page's narration: by the passage read with the words
// on, by the whole-page clip's position with only the voice, by a timer with
// neither. Lives with its canvas in the main scene.
class WardrobeBedShed : public Behaviour {
public:
    static constexpr float SHED_INTO_THIRD_PASSAGE = 0.5f;
    static constexpr float BED_IN_PAGE_CLIP = 1.5f;
    static constexpr float SHED_IN_PAGE_CLIP = 3.3f;
    static constexpr float BED_WITHOUT_NARRATION = 1.5f;
    static constexpr float SHED_WITHOUT_NARRATION = 3.0f;

    static inline Ref<WardrobeBedShed> g_Inst;
    static void Reflect(TypeBuilder<WardrobeBedShed>& t);
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void Reset();
    void GoToEndPosAll();

    // Authored.
    Ref<AnimateTobbinTransform> m_WardrobeTobbin;
    Ref<AnimateTobbinTransform> m_BedTobbin;
    Ref<AnimateTobbinTransform> m_ShedTobbin;

    // Runtime state.
    float m_fVoiceOffAnimTimer = 0.0f;
};

} // namespace pb
