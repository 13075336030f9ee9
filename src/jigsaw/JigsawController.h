#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vec.h"

#include <vector>

namespace pb {

class AudioSource;
class Camera;
class CameraController;
class PuzzleController;
class RectTransform;
class Renderer;

// One jigsaw game on the jigsaw screen: starts the puzzle, lays the page's
// picture dimmed exactly under the assembled puzzle, feeds it the pointer
// every frame, plays the sounds of a piece snapping home, of a piece dropped
// over the picture and of completion, and at completion glides the camera
// onto the picture, bursts particles and brings the picture up to full
// brightness.
class JigsawController : public Behaviour {
public:
    static inline Ref<JigsawController> g_Inst;
    static constexpr float CORRECT_PITCH_VARIATION = 0.01f;
    static constexpr float WRONG_PITCH_VARIATION = 0.05f;
    static constexpr float COMPLETE_PITCH_VARIATION = 0.01f;
    static constexpr float COMPLETE_SOUND_DELAY = 0.25f;
    static constexpr float PARTICLE_LIFETIME = 5.0f;
    static void Reflect(TypeBuilder<JigsawController>& t);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Starts a game with `puzzle`; nothing without one.
    void StartPuzzle();
    // The pointer on the world plane seen by _camera.
    Vec3 GetPointerPosition(const Camera* _camera) const;
    bool IsCursorOverPuzzle() const;
    // The clip on m_AudioSource at a pitch within 1 -/+ fPitchVar, replacing
    // what it played.
    void PlaySound(const AudioClipRef& xSound, float fPitchVar);
    void PlaySoundWithDelay(const AudioClipRef& xSound, float fPitchVar, float fDelay);
    void CreateParticleSystem();
    // After completion, every frame: the picture comes up to backgroundColor.
    void ShowBackground();
    void PrepareBackground(Renderer* _background);
    // Scales and places the picture to cover the assembled puzzle exactly.
    void AdjustBackground();
    // The plane's part that the jigsaw camera shows, and (up to `max`, into
    // `out`) the parts of it that m_KeepPiecesClearOf covers: rectangles of
    // world x and y.
    Rect VisibleArea() const;
    int CoveredAreas(Rect* out, int max) const;

    // Authored.
    Ref<Camera> m_JigsawCamera;
    Ref<CameraController> m_JigsawCameraControllerScript;
    Color backgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    Ref<Renderer> background;
    bool adjustBackground = true;
    Color m_BackgroundColour{0.3f, 0.3f, 0.3f, 0.85f};
    AudioClipRef m_PieceCorrectSound;
    AudioClipRef m_PieceWrongSound;
    AudioClipRef m_JigsawCompleteSound;
    Ref<GameObject> m_ParticleSystemPrefab;
    // The jigsaw screen's buttons: no scattered or dropped piece lies under them.
    std::vector<Ref<RectTransform>> m_KeepPiecesClearOf;

    // Runtime state.
    Ref<PuzzleController> puzzle;
    Ref<AudioSource> m_AudioSource;
    bool m_bJigsawFinished = false;
};

} // namespace pb
