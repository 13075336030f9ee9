/*
 * Runs one jigsaw game from start to finish. StartPuzzle shows the camera and the puzzle, readies
 * the pieces and has the background laid under them; from then on Update passes the pointer to the
 * puzzle and turns the state it returns into sounds. The assembled state sets m_bJigsawFinished,
 * after which Update fades the background instead of moving pieces, until StartPuzzle clears the
 * flag. The puzzle reference has to be set before StartPuzzle is called. VisibleArea and
 * CoveredAreas report the screen's layout in the same world coordinates as the pieces.
 */
#include "jigsaw/JigsawController.h"

#include "jigsaw/AppManager.h"
#include "jigsaw/CameraController.h"
#include "jigsaw/PuzzleController.h"
#include "narration/Music.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"

#include <cmath>

namespace pb {

// Only the authored fields are registered; puzzle, m_AudioSource and m_bJigsawFinished are set
// while the game runs and stay out.
void JigsawController::Reflect(TypeBuilder<JigsawController>& t) {
    t.Describe("The jigsaw game: starts a puzzle, answers placed pieces, the finish")
        .Field("m_JigsawCamera", &JigsawController::m_JigsawCamera, "The jigsaw's camera")
        .Field("m_JigsawCameraControllerScript", &JigsawController::m_JigsawCameraControllerScript, "Its controller")
        .Field("backgroundColor", &JigsawController::backgroundColor,
               "The colour the picture comes up to when the jigsaw is done")
        .Field("background", &JigsawController::background, "The renderer behind the pieces")
        .Field("adjustBackground", &JigsawController::adjustBackground,
               "Fades the background to backgroundColor when done")
        .Field("m_BackgroundColour", &JigsawController::m_BackgroundColour, "The background's colour during the game")
        .Field("m_PieceCorrectSound", &JigsawController::m_PieceCorrectSound, "A piece snapping home")
        .Field("m_PieceWrongSound", &JigsawController::m_PieceWrongSound, "A piece dropped in the wrong place")
        .Field("m_JigsawCompleteSound", &JigsawController::m_JigsawCompleteSound, "The jigsaw done")
        .Field("m_ParticleSystemPrefab", &JigsawController::m_ParticleSystemPrefab, "The burst when the jigsaw is done")
        .Field("m_KeepPiecesClearOf", &JigsawController::m_KeepPiecesClearOf,
               "The buttons the scattered pieces keep clear of")
        .Method("StartPuzzle", &JigsawController::StartPuzzle, "Starts a game")
        .Method("CreateParticleSystem", &JigsawController::CreateParticleSystem, "Shows the finishing burst");
}
PB_REGISTER_TYPE(JigsawController)

void JigsawController::Awake() {
    BindInstance(g_Inst, this);
    // Looked up once, on the controller's own object. If there is none, PlaySoundWithDelay returns
    // early and the game runs silently.
    m_AudioSource = GetComponent<AudioSource>();
}

void JigsawController::OnDestroy() { ReleaseInstance(g_Inst, this); }

void JigsawController::StartPuzzle() {
    PuzzleController* p = puzzle.Get();
    if (!p) return;
    if (Camera* cam = m_JigsawCamera.Get()) cam->GetGameObject()->SetActive(true);
    p->GetGameObject()->SetActive(true);
    // Prepared on the first start only; a later start with the same puzzle finds its pieces and
    // just decomposes it again.
    if (!p->pieces) p->Prepare();
    p->DecomposePuzzle();
    // Sends Update back to ProcessPuzzle; left true, it would keep fading the background and
    // ignore the pointer.
    m_bJigsawFinished = false;
    p->SetPiecesActive(true);
    PrepareBackground(background.Get());
}

void JigsawController::Update() {
    // The back key leaves the jigsaw for the book, as the leave button does;
    // quitting stays the book's answer to it.
    if (Input::BackPressed()) {
        if (AppManager* app = AppManager::g_Inst.Get()) app->ExitJigsaw();
        // Leaves the frame here, so the same Update neither moves a piece nor plays a sound after
        // the exit.
        return;
    }
    PuzzleController* p = puzzle.Get();
    if (!p) return;
    if (m_bJigsawFinished) {
        ShowBackground();
    } else {
        const Vec3 pointer = GetPointerPosition(m_JigsawCamera.Get());
        const bool drag = Input::GetMouseButton(0);
        // The assembled case runs once per game, because the flag it sets diverts the following
        // frames to ShowBackground. The piece that completes the puzzle therefore gets the
        // completion sound, not the snapping one.
        switch (p->ProcessPuzzle(pointer, drag, false)) {
        case PuzzleState::PuzzleAssembled: {
            if (Music* music = Music::g_Inst.Get()) music->StopThemeTune();
            PlaySoundWithDelay(m_JigsawCompleteSound, COMPLETE_PITCH_VARIATION, COMPLETE_SOUND_DELAY);
            m_bJigsawFinished = true;
            // Each side moves out by 5 % of the half-size.
            Bounds frame = p->puzzleBounds;
            // frame is a copy, so widening it leaves puzzleBounds alone, which
            // CreateParticleSystem reads below. A half-size of 400 becomes 400 + 0.1 * 400 * 0.5 =
            // 420.
            frame.extents.x += 0.1f * frame.extents.x * 0.5f;
            frame.extents.y += 0.1f * frame.extents.y * 0.5f;
            if (CameraController* cc = m_JigsawCameraControllerScript.Get()) cc->ZoomTo(frame);
            CreateParticleSystem();
            break;
        }
        case PuzzleState::DropPiece:
            // Dropped beside the picture: no judgement, no sound.
            if (IsCursorOverPuzzle()) PlaySound(m_PieceWrongSound, WRONG_PITCH_VARIATION);
            break;
        case PuzzleState::ReturnPiece: PlaySound(m_PieceCorrectSound, CORRECT_PITCH_VARIATION); break;
        default: break;
        }
    }
    // The camera's own work waits while the reader holds a piece.
    if (CameraController* cc = m_JigsawCameraControllerScript.Get()) cc->SetEnabled(p->GetCurrentPiece() == nullptr);
}

// Without a camera the result is the raw mouse position in pixels, not a point in the world.
Vec3 JigsawController::GetPointerPosition(const Camera* _camera) const {
    const Vec2 m = Input::MousePosition();
    const Vec3 screen{m.x, m.y, 0.0f};
    return _camera ? _camera->ScreenToWorldPoint(screen) : screen;
}

bool JigsawController::IsCursorOverPuzzle() const {
    const PuzzleController* p = puzzle.Get();
    if (!p) return false;
    const Vec3 pointer = GetPointerPosition(m_JigsawCamera.Get());
    return p->IsPointInside(pointer.x, pointer.y);
}

void JigsawController::PlaySound(const AudioClipRef& xSound, float fPitchVar) {
    PlaySoundWithDelay(xSound, fPitchVar, 0.0f);
}

// There is one source for all the jigsaw's sounds, so a new clip takes the place of the last one.
// The pitch is drawn anew for each call: a variation of 0.05 gives 0.95 to 1.05, which keeps
// repeated sounds from being identical.
void JigsawController::PlaySoundWithDelay(const AudioClipRef& xSound, float fPitchVar, float fDelay) {
    AudioSource* src = m_AudioSource.Get();
    if (!src) return;
    src->SetClip(xSound);
    src->SetPitch(Random::Range(1.0f - fPitchVar, 1.0f + fPitchVar));
    if (fDelay > 0.0f) src->PlayDelayed(fDelay);
    else src->Play();
}

// The burst is placed beside this controller, under the same parent, and centred on the puzzle. It
// is destroyed after PARTICLE_LIFETIME, so nothing here needs to keep a reference to it.
void JigsawController::CreateParticleSystem() {
    const GameObject* tmpl = m_ParticleSystemPrefab.Get();
    const PuzzleController* p = puzzle.Get();
    if (!tmpl || !p) return;
    // Facing along -z, towards the camera; it lives on the jigsaw screen.
    GameObject* burst = GameObject::Instantiate(*tmpl, GetTransform().Parent(), p->puzzleBounds.center,
                                                Quat::AngleAxis(180.0f, {0.0f, 1.0f, 0.0f}));
    Destroy(burst, PARTICLE_LIFETIME);
}

void JigsawController::ShowBackground() {
    Renderer* bg = background.Get();
    if (!bg || backgroundColor.a >= 1.0f) return;
    // Each frame covers a share of the remaining distance to full opacity, so the fade starts fast
    // and slows down. At 0.02 s a frame t is 0.04, and alpha goes 0, 0.04, 0.0784. The cap at 1
    // stops a frame longer than half a second from overshooting.
    const float t = std::fmin(2.0f * Time::DeltaTime(), 1.0f);
    backgroundColor.a += (1.0f - backgroundColor.a) * t;
    bg->GetMaterial().color = backgroundColor;
}

void JigsawController::PrepareBackground(Renderer* _background) {
    if (!_background) {
        background = nullptr;
        return;
    }
    // StartPuzzle passes the current background, so old and new may be the same object; hiding the
    // old one first and showing the new one after leaves it visible in that case too.
    if (Renderer* old = background.Get()) old->GetGameObject()->SetActive(false);
    background = _background;
    _background->GetGameObject()->SetActive(true);
    _background->GetMaterial().color = m_BackgroundColour;
    AdjustBackground();
}

namespace {
// The rectangle as x, y, width, height for two opposite corners given in either order; width and
// height never come out negative for ordinary numbers.
Rect Spanning(Vec2 a, Vec2 b) {
    const Vec2 lo{std::fmin(a.x, b.x), std::fmin(a.y, b.y)}, hi{std::fmax(a.x, b.x), std::fmax(a.y, b.y)};
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}
} // namespace

// An empty rectangle without a camera, so callers must be ready for a zero size.
Rect JigsawController::VisibleArea() const {
    const Camera* cam = m_JigsawCamera.Get();
    if (!cam) return {};
    const float w = static_cast<float>(cam->PixelWidth()), h = static_cast<float>(cam->PixelHeight());
    return Spanning(cam->ScreenToWorldPoint({0, 0, 0}).XY(), cam->ScreenToWorldPoint({w, h, 0}).XY());
}

// Returns how many rectangles were written, at most max; out must have room for that many. Empty
// references and hidden buttons take up no entry, so an index in out does not match one in
// m_KeepPiecesClearOf.
int JigsawController::CoveredAreas(Rect* out, int max) const {
    const Camera* cam = m_JigsawCamera.Get();
    if (!cam) return 0;
    int n = 0;
    for (const Ref<RectTransform>& ref : m_KeepPiecesClearOf) {
        const RectTransform* rt = ref.Get();
        if (n >= max || !rt || !rt->GetGameObject()->IsActiveInHierarchy()) continue;
        // Seen through its own canvas's camera (none on a screen overlay).
        const Camera* uiCam = nullptr;
        // Climbs from the button itself to the nearest root canvas; nested canvases on the way are
        // passed over. If none is found, uiCam stays null.
        for (const Transform* t = &rt->GetTransform(); t; t = t->Parent())
            if (const Canvas* c = t->GetGameObject()->GetComponent<Canvas>(); c && c->IsRootCanvas()) {
                uiCam = c->EventCamera();
                break;
            }
        Vec3 corners[4];
        rt->GetWorldCorners(corners);
        const Vec2 a = RectTransformUtility::WorldToScreenPoint(uiCam, corners[0]);
        const Vec2 b = RectTransformUtility::WorldToScreenPoint(uiCam, corners[2]);
        // Two conversions are needed: the button's world corners go to screen pixels through its
        // canvas's camera, then to the jigsaw's world through the jigsaw camera.
        out[n++] = Spanning(cam->ScreenToWorldPoint({a.x, a.y, 0}).XY(), cam->ScreenToWorldPoint({b.x, b.y, 0}).XY());
    }
    return n;
}

// Fits the picture by measuring it: reset its transform, read its bounds, scale, place, then
// measure again to correct for the pivot.
void JigsawController::AdjustBackground() {
    Renderer* bg = background.Get();
    PuzzleController* p = puzzle.Get();
    if (!bg || !p) return;
    Transform& bt = bg->GetTransform();
    Transform& pt = p->GetTransform();
    if (bt.Parent() == &pt) return;  // fitted to this puzzle already
    bg->GetGameObject()->SetActive(true);
    bt.SetParent(&pt, true);
    if (!adjustBackground) return;

    const Quat rotation = pt.LocalRotation();
    // Bounds are axis-aligned, so a turned puzzle would make the picture measure too large. The
    // rotation is taken off for the fitting and put back at the end; a return added in between
    // would lose it.
    pt.SetLocalRotation(Quat::Identity());
    bt.SetLocalPosition({});
    bt.SetLocalRotation(Quat::Identity());
    bt.SetLocalScale(Vec3::One());

    const Bounds& target = p->puzzleDefaultBounds;
    // Measured at local scale one, so target over size is directly the scale to set: a picture 512
    // wide on a target 1024 wide gets 2. A zero size skips the scaling and avoids a division by
    // zero.
    const Vec3 size = bg->GetBounds().Size();
    if (size.x > 0.0f && size.y > 0.0f)
        bt.SetLocalScale({target.Size().x / size.x, target.Size().y / size.y, bt.LocalScale().z});
    // The picture's pivot to the assembled puzzle's top-left corner.
    bt.SetPosition({target.Min().x, target.Max().y, bt.Position().z});
    // Measured again because scale and position have changed. With a target starting at x = 100
    // and 800 wide, a centred pivot puts the picture at -300 to 500, and half the width, 400,
    // brings it to 100. Differences up to 1 unit are accepted.
    const Bounds placed = bg->GetBounds();
    // A pivot elsewhere than the top-left corner (a centred one): shift by the rest.
    if (std::fabs(placed.Min().x - target.Min().x) > 1.0f || std::fabs(placed.Max().y - target.Max().y) > 1.0f)
        bt.SetLocalPosition(bt.LocalPosition() + Vec3{placed.Size().x * 0.5f, -placed.Size().y * 0.5f, 0.0f});
    pt.SetLocalRotation(rotation);
}

} // namespace pb
