#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/math/Vec.h"
#include <vector>

namespace pb {

class Animator;
class AudioSource;
class Graphic;
class RectTransform;
class SpriteJump;
class UIImage;

// The hero of a stamping page: taps on him make him crosser, his rage sets
// the pace of his stamping and the look of his face, and the next-page button
// plays the page's finish (rage to the top, full-screen sparkle, fade to
// white, the page's sounds faded, a magic spell) before the book turns on.
// Lives on the hero's container object in the main scene.
class TobbinAnim : public Behaviour {
public:
    static void Reflect(TypeBuilder<TobbinAnim>& t);
    void Awake() override;
    void Start() override;
    void Update() override;
    // The hero leaves with his page: the page's buttons, faded by the finish, are back.
    void OnDisable() override;

    // Sets "Stamp" on each animator whose own object is switched on.
    void EnableStamping(bool bEnable);
    void OnClickNextPage();
    Routine CorFinishPage();
    Routine FadeInOverlay();
    void ResetPage();

    // Authored.
    Ref<Animator> m_SpriteAnimator;
    Ref<Animator> m_ShadowAnimator;
    Ref<RectTransform> m_TapArea;
    Ref<UIImage> m_AngryHeadImage;
    Ref<GameObject> m_FullScreenPS;
    Ref<UIImage> m_ScreenOverlay;
    Ref<UIImage> m_ScreenOverlay2;
    std::vector<Ref<AudioSource>> m_SoundsToFadeOutOnPageTurn;
    Ref<AudioSource> m_MagicSpellSound;

    // Runtime state.
    Vec3 m_DesiredScreenOverlay2Scale{1, 1, 1};
    std::vector<Ref<SpriteJump>> m_JumpingSpriteChildren;
    std::vector<float> m_OriginalSoundVolumes;
    // The finish's own state, kept between its passes (and read by tests).
    float m_fTargetRage = 1.0f;
    float m_fTimeToFullRage = 0.5f;
    bool m_bKeepClimbing = false;
    float m_fCountdownInMaxRage = 3.0f;
    float m_fSoundFadeTime = 1.0f;
    std::vector<float> m_aFadeStartVolumes;
    int m_iNumSoundsToFade = 0;
    bool m_bStartedMagicSpell = false;
    // The overlay fade's.
    float m_fOverlayAlpha = 0;
    float m_fOverlayElapsed = 0;
    float m_fOverlayDuration = 3.0f;

private:
    void SetOverlays(float fAlpha, float fAlpha2, Vec3 scale2);
    // The page's round buttons fade out with the page, since they are
    // disabled all through the finish: `fFade` 0 shows them as authored.
    void FadePageButtons(float fFade);
    void RestorePageButtons();

    // Runtime state.
    std::vector<Ref<Graphic>> m_FadedButtons;
    std::vector<float> m_FadedButtonAlphas;
};

} // namespace pb
