// The jigsaw screen's game: the start (camera fit, scatter, the dimmed
// picture under the puzzle), the pointer and the three sounds, and the end
// (camera glide, particle burst, the picture coming up).
#include "jigsaw/AppManager.h"
#include "jigsaw/CameraController.h"
#include "jigsaw/JigsawController.h"
#include "jigsaw/JigsawFixture.h"
#include "narration/Music.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/core/detail/World.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/SpriteRenderer.h"
#include "support/AllocationCounter.h"
#include "support/InputEvents.h"

#include <cmath>
#include <string>

namespace pb {
namespace {

// Plays the jigsaw from start to finish through queued pointer events and whole frames, and checks
// what camera, sound, background and pieces do together. The fixture loads a scene from text,
// fills in generated tones and a picture, and StartGame then shows the container, creates the
// puzzle and starts it. Drag and HoldingAt turn piece positions into presses on the screen, and
// Settle waits for gliding pieces. Puzzle, camera and sound source are shared through the
// fixture's pointers, which are valid after Load and, for the puzzle, after StartGame. The tones
// built here are constant samples, told apart by their clip and not by their content.
AudioClipRef Tone(const std::string& name, float seconds) {
    DecodedAudio pcm;
    pcm.channels = 1;
    pcm.sampleRate = 48000;
    pcm.samples.assign(static_cast<size_t>(seconds * 48000), 0.25f);
    return AudioClip::Make(name, std::move(pcm));
}

class JigsawScreenTest : public test::JigsawFixture {
protected:
    void SetUp() override {
        JigsawFixture::SetUp();
        Load(true);
    }
    // Builds the scene and refills the fixture's pointers, so it can run again once the previous
    // scene is destroyed. bAdjust goes into the controller's adjustBackground field, which decides
    // whether the background is fitted to the puzzle or keeps its own placement.
    void Load(bool bAdjust) {
        const std::string text = R"({"objects": [
          {"id": "app", "name": "App", "components": [{"type": "AppManager", "fields": {
             "m_JigsawContainer": "#jigsaw", "m_JigsawCamera": "#cam", "m_JigsawBackgroundRenderer": "#bg"}}]},
          {"id": "music", "name": "Music", "components": [{"type": "AudioSource", "fields": {"m_bLoop": true}},
                                                          {"type": "Music"}]},
          {"id": "jigsaw", "name": "Jigsaw", "children": [
            {"id": "cam", "name": "JigsawCamera", "transform": {"position": [0, 0, -10]},
             "components": [{"type": "Camera", "fields": {"m_bOrthographic": true, "m_fOrthographicSize": 5}},
                            {"type": "CameraController"}]},
            {"id": "gen", "name": "Generator", "components": [{"type": "PuzzleGenerator_Runtime", "fields": {
               "m_PuzzlePrefab": "#puzzle-tmpl", "m_PuzzlePiecePrefab": "#piece-tmpl"}}],
             "children": [
               {"id": "puzzle-tmpl", "name": "PuzzleTemplate", "active": false, "components": [{"type": "PuzzleController"}]},
               {"id": "piece-tmpl", "name": "PieceTemplate", "active": false, "components": [{"type": "SpriteRenderer"}]}]},
            {"id": "game", "name": "Game", "components": [
               {"type": "AudioSource", "fields": {"m_bPlayOnAwake": false}},
               {"type": "JigsawController", "fields": {"m_JigsawCamera": "#cam", "m_JigsawCameraControllerScript": "#cam",
                  "backgroundColor": [1, 0.9, 0.8, 0], "background": "#bg", "adjustBackground": )" +
                                 std::string(bAdjust ? "true" : "false") + R"(, "m_ParticleSystemPrefab": "#burst"}}]},
            {"id": "bg", "name": "Background", "active": false, "transform": {"position": [50, 60, 1], "scale": [2, 2, 1]},
             "components": [{"type": "SpriteRenderer", "fields": {"m_iSortingOrder": -1}}]},
            {"id": "burst", "name": "Burst", "active": false, "components": [{"type": "ParticleSystem", "fields": {
               "m_bLooping": false, "m_fDuration": 1, "m_fEmissionRate": 0, "m_aBursts": [{"time": 0, "count": 20}]}}]}
          ]}]})";
        ASSERT_NE(SceneManager::LoadSceneFromText(text, "Screen", LoadSceneMode::Additive), nullptr);
        // The two singletons are read after a frame has run, so that the scene's components have
        // had their chance to register and find each other.
        Frames(1);
        app = AppManager::g_Inst.Get();
        jc = JigsawController::g_Inst.Get();
        ASSERT_NE(app, nullptr);
        ASSERT_NE(jc, nullptr);
        cam = app->m_JigsawCamera.Get();
        cc = jc->m_JigsawCameraControllerScript.Get();
        gen = app->m_PuzzleGeneratorRuntime.Get();
        bg = app->m_JigsawBackgroundRenderer.Get();
        source = jc->m_AudioSource.Get();
        // Checked together, because the lines below and the tests use these pointers without
        // further tests.
        ASSERT_TRUE(cam && cc && gen && bg && source);
        EXPECT_EQ(jc->background.Get(), bg);
        // Separate clips let a test tell from source->Clip() which sound was chosen.
        jc->m_PieceCorrectSound = Tone("correct", 0.5f);
        jc->m_PieceWrongSound = Tone("wrong", 0.5f);
        jc->m_JigsawCompleteSound = Tone("complete", 2.0f);
        // The page picture as the book holds it: centred pivot, page scale.
        picture = Picture(1024, 768, "art/pages/grid.png");
        bg->SetSprite(Sprite::Create(picture, Rect(0, 0, 1024, 768), {0.5f, 0.5f}, 1263.16f, "page"));
        // The generator cuts the same texture that the background shows, so the two can be
        // compared edge to edge.
        gen->m_TheJigsawImage = picture;
    }
    // What StartJigsaw does once it has the picture.
    void StartGame() {
        EXPECT_FALSE(app->m_JigsawContainer->IsActiveSelf()) << "hidden at the start";
        // The container is shown before the puzzle is made, and the puzzle is stored before
        // StartPuzzle, which takes no argument and works on that field.
        app->m_JigsawContainer->SetActive(true);
        jc->puzzle = gen->CreatePuzzle();
        ASSERT_NE(jc->puzzle.Get(), nullptr);
        jc->StartPuzzle();
        puzzle = jc->puzzle.Get();
    }
    // Stops as soon as no piece is gliding, or after 200 frames (6.7 s), so that a piece which
    // does not arrive fails the checks that follow instead of hanging the test.
    void Settle() {
        for (int i = 0; i < 200 && !puzzle->piecesInMovement->empty(); ++i) Frames(1);
    }
    Vec2 ScreenOf(Vec3 world) const { return cam->WorldToScreenPoint(world).XY(); }
    // The screen point that holds piece `id` with its top-left corner at `corner`.
    Vec2 HoldingAt(int id, Vec2 corner) const {
        const PuzzlePiece& p = (*puzzle->pieces)[static_cast<size_t>(id)];
        // The transform sits at the piece's corner, while the bounds include its knobs, so the way
        // from corner to centre is measured and not taken as half a size.
        const Vec2 off = p.bounds().center.XY() - p.transform->Position().XY();
        // A held piece rides 0.4 of the largest piece height above the pointer, so the pointer
        // goes that far below the wanted centre. With a height of 1 and the centre at y = 2 it is
        // put at y = 1.6.
        return ScreenOf({corner.x + off.x, corner.y + off.y - 0.4f * puzzle->maxPieceSize.y, 0});
    }
    // Presses on the loose piece `id`, slides to `to` and lets go; the frame
    // of the release is the last one run.
    void Drag(int id, Vec2 to) {
        const Vec2 from = ScreenOf((*puzzle->pieces)[static_cast<size_t>(id)].bounds().center);
        // The move comes first, so that the pointer is already over the piece when the press is
        // handled in the same frame.
        test::Pointer(InputEvent::Type::PointerMove, from);
        test::Pointer(InputEvent::Type::PointerDown, from);
        Frames(1);
        // Pieces can overlap, so this makes sure that the press took the intended one. On failure
        // it leaves Drag alone and the calling test goes on.
        ASSERT_EQ(puzzle->currentPiece, id);
        EXPECT_FALSE(cc->IsEnabled()) << "the camera waits while a piece is held";
        // Three steps at a third, two thirds and the whole way, each with its own frame, so that
        // the last one lies exactly on `to` before the release.
        for (int k = 1; k <= 3; ++k) {
            test::Pointer(InputEvent::Type::PointerMove, from + (to - from) * (static_cast<float>(k) / 3.0f));
            Frames(1);
        }
        test::Pointer(InputEvent::Type::PointerUp, to);
        Frames(1);
        EXPECT_EQ(puzzle->currentPiece, -1);
        EXPECT_TRUE(cc->IsEnabled()) << "enabled again in the frame of the release";
    }

    // Plain pointers into the loaded scene. They dangle once that scene is destroyed, until Load
    // fills them again.
    AppManager* app = nullptr;
    JigsawController* jc = nullptr;
    Camera* cam = nullptr;
    CameraController* cc = nullptr;
    PuzzleGenerator_Runtime* gen = nullptr;
    SpriteRenderer* bg = nullptr;
    AudioSource* source = nullptr;
    // Null until StartGame has run. Settle, HoldingAt and Drag dereference it without a check.
    PuzzleController* puzzle = nullptr;
    std::shared_ptr<Texture2D> picture;
};

TEST_F(JigsawScreenTest, StartingFitsTheCameraScattersAndLaysTheDimmedPictureUnderThePuzzle) {
    StartGame();
    EXPECT_FALSE(jc->m_bJigsawFinished);
    // Camera: on the 16:9 screen, the picture and every scatter slot with
    // whichever piece lands in it, knobs and all, with a little air.
    const Bounds box = puzzle->puzzleDefaultBounds;
    const Rect seen = jc->VisibleArea();
    // Starts at the full width, larger than a real margin can be, and shrinks to the narrowest gap
    // found on the four sides.
    float air = seen.width;
    for (Vec2 slot : puzzle->ScatterSlots())
        for (const PuzzlePiece& p : *puzzle->pieces) {
            const Bounds b = p.bounds();
            // Moves the piece's bounds as if its transform stood on the slot. A knob reaching past
            // the corner keeps its offset, so `at` may lie left of or below the slot.
            const Vec2 at = b.Min().XY() - p.transform->Position().XY() + slot;
            const Vec2 to = at + b.Size().XY();
            EXPECT_TRUE(seen.Contains(at) && seen.Contains(to)) << "slot (" << slot.x << ", " << slot.y << ")";
            air = std::min({air, at.x - seen.XMin(), seen.XMax() - to.x, at.y - seen.YMin(), seen.YMax() - to.y});
        }
    // An exact value and not a lower bound: a camera too far away fails here just as one too close
    // fails the Contains checks.
    EXPECT_NEAR(air, 0.15f * puzzle->maxPieceSize.y, 1e-3f) << "no more room than that on the closest side";
    EXPECT_EQ(cam->GetTransform().Position().z, -10.0f);
    // The fitted size becomes the reference for the zoom limits, so the player zooms relative to
    // this view.
    EXPECT_EQ(cc->initialZoom, cam->OrthographicSize());
    EXPECT_TRUE(cc->m_bUnderUserControl);
    // Every piece loose and on its way.
    EXPECT_EQ(puzzle->movedPieces->size(), 12u);
    EXPECT_EQ(puzzle->piecesInMovement->size(), 12u);
    for (const PuzzlePiece& p : *puzzle->pieces) EXPECT_TRUE(p.transform->GetGameObject()->IsActiveSelf());
    // The picture, dimmed, covers exactly the assembled puzzle (its centred
    // pivot shifted to the corner).
    EXPECT_TRUE(bg->GetGameObject()->IsActiveSelf());
    // As a child of the puzzle, the picture moves along with it.
    EXPECT_EQ(bg->GetTransform().Parent(), &puzzle->GetTransform());
    const Bounds b = bg->GetBounds();
    EXPECT_NEAR(b.Min().x, box.Min().x, 1e-4f);
    EXPECT_NEAR(b.Max().x, box.Max().x, 1e-4f);
    EXPECT_NEAR(b.Min().y, box.Min().y, 1e-4f);
    EXPECT_NEAR(b.Max().y, box.Max().y, 1e-4f);
    EXPECT_EQ(bg->MaterialColor(), Color(0.3f, 0.3f, 0.3f, 0.85f));
    // Fitted once: a second start leaves it be.
    bg->GetTransform().SetLocalPosition({7, 7, 0});
    jc->AdjustBackground();
    EXPECT_EQ(bg->GetTransform().LocalPosition(), Vec3(7, 7, 0));
}

TEST_F(JigsawScreenTest, WithoutAdjustingThePictureKeepsItsOwnPlacement) {
    // SetUp has already loaded the adjusting scene. It must be gone before Load looks up the
    // singletons, or the old objects could be found instead of the new ones.
    World::Get().DestroySceneNow(World::Get().FindScene("Screen"));
    Frames(1);
    Load(false);
    // Taken before the start, while the picture still has its old parent. The start moves it under
    // the puzzle, so equal world values afterwards mean that the local ones were adapted to the
    // new parent.
    const Vec3 at = bg->GetTransform().Position(), scale = bg->GetTransform().LossyScale();
    StartGame();
    EXPECT_EQ(bg->GetTransform().Parent(), &puzzle->GetTransform());
    EXPECT_EQ(bg->GetTransform().Position(), at);
    EXPECT_EQ(bg->GetTransform().LossyScale(), scale);
    EXPECT_EQ(bg->MaterialColor(), Color(0.3f, 0.3f, 0.3f, 0.85f));
}

TEST_F(JigsawScreenTest, SnappingAndDroppingSoundAndTheCameraWaitsForTheHeldPiece) {
    StartGame();
    Settle();
    const Bounds box = puzzle->puzzleBounds;

    // Dropped beside the picture: silent.
    int id = puzzle->movedPieces->front();
    // Three units left of and above the picture's corner, so the piece is put down clear of the
    // puzzle.
    Drag(id, HoldingAt(id, {box.Min().x - 3.0f, box.Max().y + 3.0f}));
    EXPECT_EQ(puzzle->state, PuzzleState::DropPiece);
    EXPECT_FALSE(source->IsPlaying());
    // No clip at all, which shows that no sound was chosen, not merely that one has ended.
    EXPECT_EQ(source->Clip(), nullptr);

    // Dropped over the picture, far from home: the wrong-piece sound.
    id = puzzle->movedPieces->front();
    // startPosition is local to the puzzle, while bounds and pointer targets are in world space.
    const Vec3 home = puzzle->GetTransform().TransformPoint((*puzzle->pieces)[static_cast<size_t>(id)].startPosition);
    // Takes the side opposite to the piece's home, half a unit inside the edge so that it is still
    // over the picture. If the picture spans x from 0 to 4, a home at 1 gives 3.5 and a home at 3
    // gives 0.5.
    const Vec2 far{home.x < box.center.x ? box.Max().x - 0.5f : box.Min().x + 0.5f, box.center.y};
    // This target is the pointer's own position, unlike HoldingAt, since the exact place of the
    // piece does not matter here.
    Drag(id, ScreenOf({far.x, far.y, 0}));
    EXPECT_EQ(puzzle->state, PuzzleState::DropPiece);
    EXPECT_EQ(source->Clip(), jc->m_PieceWrongSound);
    EXPECT_TRUE(source->IsPlaying());
    // The pitch varies from one play to the next, by up to 5 % for this sound and 1 % for the
    // correct one, so a range is tested.
    EXPECT_GE(source->Pitch(), 0.95f);
    EXPECT_LE(source->Pitch(), 1.05f);

    // Let go near home: the correct-piece sound, and it glides in.
    Drag(id, HoldingAt(id, {home.x + 0.3f, home.y - 0.2f}));
    EXPECT_EQ(puzzle->state, PuzzleState::ReturnPiece);
    EXPECT_EQ(source->Clip(), jc->m_PieceCorrectSound);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_GE(source->Pitch(), 0.99f);
    EXPECT_LE(source->Pitch(), 1.01f);
    Settle();
    // The offset from the release must be gone completely once the glide has ended.
    EXPECT_LT(Vec2::Distance((*puzzle->pieces)[static_cast<size_t>(id)].transform->Position().XY(), home.XY()), 1e-4f);
}

TEST_F(JigsawScreenTest, CompletionFadesTheTuneGlidesBurstsAndBringsThePictureUp) {
    Music* music = Music::g_Inst.Get();
    ASSERT_NE(music, nullptr);
    // Thirty seconds outlast the whole test, so silence at the end comes from the fade and not
    // from the clip running out.
    music->m_ThemeTuneAudioSource->SetClip(Tone("theme", 30.0f));
    music->PlayThemeTune();
    StartGame();
    Settle();
    Frames(30);
    ASSERT_TRUE(music->m_ThemeTuneAudioSource->IsPlaying());
    while (!puzzle->movedPieces->empty()) puzzle->ReturnPiece(puzzle->movedPieces->front());
    // ReturnPiece merely sends the pieces home, and the game finishes when they have arrived. The
    // loop stops in that very frame, which the checks below depend on, since they look at values
    // before anything has moved on.
    for (int i = 0; i < 200 && !jc->m_bJigsawFinished; ++i) Frames(1);
    ASSERT_TRUE(jc->m_bJigsawFinished);
    const double finishedAt = Time::TimeAsDouble();

    EXPECT_EQ(music->RunningRoutineCount("CorFadeOutMusic"), 1);
    EXPECT_EQ(source->Clip(), jc->m_JigsawCompleteSound);
    EXPECT_GE(source->Pitch(), 0.99f);
    EXPECT_LE(source->Pitch(), 1.01f);
    EXPECT_EQ(source->GetTime(), 0.0f) << "waits a quarter second";
    // The camera glides onto the picture with 5 % of its half-size around it.
    const Bounds box = puzzle->puzzleBounds;
    EXPECT_FALSE(cc->m_bUnderUserControl);
    EXPECT_NEAR(cc->m_DesiredCamPos.x, box.center.x, 1e-5f);
    EXPECT_NEAR(cc->m_DesiredCamPos.y, box.center.y, 1e-5f);
    const float aspect = 1280.0f / 720.0f;
    // The larger need wins, height or width over aspect. For half-sizes of 4 wide and 3 high that
    // is max(3.15, 4.2 / 1.78 = 2.36) = 3.15.
    EXPECT_NEAR(cc->m_fDesiredCamOrthoSize, std::max(box.extents.y * 1.05f, box.extents.x * 1.05f / aspect), 1e-5f);
    // One burst at the picture's centre.
    Transform* burst = nullptr;
    // The template among these siblings is also called "Burst", so the search also asks for an
    // active object, which the template is not.
    for (int i = 0; i < jc->GetTransform().Parent()->ChildCount(); ++i)
        if (jc->GetTransform().Parent()->GetChild(i)->GetGameObject()->Name() == "Burst" &&
            jc->GetTransform().Parent()->GetChild(i)->GetGameObject()->IsActiveSelf())
            burst = jc->GetTransform().Parent()->GetChild(i);
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->Position(), box.center);
    // Watches the burst without keeping it, so that its destruction can be checked later. The
    // plain pointer above must not be used by then.
    const Ref<Transform> burstRef = burst;

    Frames(9);  // 0.3 s
    // 0.3 s is just past the quarter second of delay, so the sound has begun and, at 2 s long, is
    // still playing.
    EXPECT_GT(source->GetTime(), 0.0f);
    EXPECT_TRUE(source->IsPlaying());
    const Color c = bg->MaterialColor();
    // Red, green and blue are the scene's backgroundColor from the start, while alpha is still on
    // its way up to 1.
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.9f);
    EXPECT_EQ(c.b, 0.8f);
    EXPECT_GT(c.a, 0.4f);
    EXPECT_LT(c.a, 1.0f);
    // Remembered to show below that the glide goes on while the pointer is pressed.
    const float camSize = cam->OrthographicSize();

    // From now on the pointer does nothing.
    const Vec2 on = ScreenOf((*puzzle->pieces)[0].bounds().center);
    test::Pointer(InputEvent::Type::PointerMove, on);
    test::Pointer(InputEvent::Type::PointerDown, on);
    Frames(2);
    EXPECT_EQ(puzzle->currentPiece, -1);
    test::Pointer(InputEvent::Type::PointerUp, on);
    Frames(1);
    EXPECT_NE(cam->OrthographicSize(), camSize) << "still gliding";

    while (Time::TimeAsDouble() - finishedAt < 5.2) Frames(1);
    // The loop ran to 5.2 s, which leaves about six frames beyond the burst's 5 s.
    EXPECT_FALSE(burstRef) << "the burst is gone after 5 s";
    EXPECT_GT(bg->MaterialColor().a, 0.999f);
    EXPECT_FALSE(music->m_ThemeTuneAudioSource->IsPlaying());
}

// Frames of play allocate nothing: a piece dragged about, dropped, picked up
// again and the others at rest.
TEST_F(JigsawScreenTest, PlayAllocatesNothing) {
    StartGame();
    Settle();
    const int id = puzzle->movedPieces->front();
    int held = 0;
    // Plays in rounds of ten frames: a press on the piece in frame 0, dragging through frame 7,
    // the release in frame 8 and a rest in frame 9. The pointer sways up to 40 pixels sideways and
    // 30 upwards, enough to move the piece without bringing it home.
    auto play = [&](int frames) {
        Vec2 from;
        for (int i = 0; i < frames; ++i) {
            // Pressed again on the middle of the piece where it now lies.
            if (i % 10 == 0) from = ScreenOf((*puzzle->pieces)[static_cast<size_t>(id)].bounds().center);
            const Vec2 at = i % 10 == 0 ? from
                                        : from + Vec2(40.0f * std::sin(0.3f * static_cast<float>(i)), 5.0f * static_cast<float>(i % 7));
            test::Pointer(InputEvent::Type::PointerMove, at);
            if (i % 10 == 0) test::Pointer(InputEvent::Type::PointerDown, at);
            if (i % 10 == 8) test::Pointer(InputEvent::Type::PointerUp, at);
            Frames(1);
            // Counts the frames that end with a piece in hand: frames 0 to 7 of a round, since the
            // release in frame 8 has already been handled.
            held += puzzle->currentPiece >= 0;
        }
    };
    // Work done on first use may allocate, so two full rounds run before the counter exists.
    play(20);  // every piece drawn, and cut, once
    test::AllocationCounter count;
    // The warm-up has already added to the count. Cleared, three rounds of eight frames give the
    // 24 expected below.
    held = 0;
    play(30);
    // Read directly after the play, before the remaining checks can allocate anything themselves.
    EXPECT_EQ(count.Count(), 0u);
    EXPECT_EQ(held, 24) << "held 8 frames of every 10";
    EXPECT_EQ(puzzle->movedPieces->size(), 12u) << "dragged about, never home";
}

TEST_F(JigsawScreenTest, WithoutAPuzzleNothingHappens) {
    app->m_JigsawContainer->SetActive(true);
    // Without an image CreatePuzzle returns null, and the controller then has to cope with an
    // empty puzzle field in StartPuzzle, in its frames and on a press.
    gen->m_TheJigsawImage = nullptr;
    jc->puzzle = gen->CreatePuzzle();
    EXPECT_EQ(jc->puzzle.Get(), nullptr);
    jc->StartPuzzle();
    // A press in the middle of the 1280 by 720 screen, where a puzzle would normally be.
    test::Pointer(InputEvent::Type::PointerDown, {640, 360});
    Frames(3);
    EXPECT_FALSE(jc->m_bJigsawFinished);
    EXPECT_FALSE(bg->GetGameObject()->IsActiveSelf());
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(jc->IsCursorOverPuzzle());
    // With no piece to hold, the press must not switch the camera control off.
    EXPECT_TRUE(cc->IsEnabled());
}

} // namespace
} // namespace pb
