// The game on a puzzle: scattering, picking, dragging, dropping, snapping
// home and completion. The pieces here are plain squares of one world unit
// whose position is their top-left corner, so every distance is exact.
#include "jigsaw/JigsawFixture.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/math/Random.h"
#include "platform/render/Material.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/EventSystem.h"
#include "support/InputEvents.h"

#include <algorithm>
#include <map>
#include <string>

namespace pb {
namespace {

// Each test builds a puzzle of its own with Squares, whose final Prepare call makes the pieces
// known to the controller. DecomposePuzzle then makes them loose, Settle runs idle calls until
// movement ends, and PickUp with PointerFor turns a wanted corner position into pointer input. The
// tests call ProcessPuzzle directly with world points, so a drag is just a sequence of calls. The
// controller's state is read from movedPieces (loose pieces), piecesInMovement (pieces under way)
// and currentPiece (the held one, or -1).
class PuzzleControllerTest : public test::JigsawFixture {
protected:
    void SetUp() override {
        JigsawFixture::SetUp();
        Frames(1);  // a frame time for the movements
        // The gliding tests depend on a known, non-zero step. With a delta of zero, time-based
        // movement would have nothing to advance by, so a wrong frame time stops the test here.
        ASSERT_FLOAT_EQ(Time::DeltaTime(), 1.0f / 30.0f);
    }

    // cols x rows squares; piece (c, r) at (c, -r), child index r * cols + c.
    PuzzleController* Squares(int cols, int rows, float tint = 1.0f) {
        // At 100 pixels a unit, each 100 pixel cell becomes exactly one world unit, so 4 x 3
        // pieces need a 400 x 300 image.
        texture = Texture2D::FromImage(Image::Create(cols * 100, rows * 100), "art/squares.png");
        GameObject* go = GameObject::Create("Puzzle");
        PuzzleController* pc = go->AddComponent<PuzzleController>();
        material = Material::Create(Color(tint, tint, tint, 1.0f));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                GameObject* piece = GameObject::Create("piece_" + std::to_string(c) + "x" + std::to_string(r),
                                                       &go->GetTransform());
                SpriteRenderer* sr = piece->AddComponent<SpriteRenderer>();
                // Texture rows count from the bottom while piece rows count from the top, hence
                // rows - 1 - r: with 3 rows, row 0 takes its pixels from y = 200. The pivot {0, 1}
                // puts a piece's position at its top-left corner.
                sr->SetSprite(Sprite::Create(texture, Rect(100.0f * c, 100.0f * (rows - 1 - r), 100, 100), {0, 1}, 100));
                // All pieces share one material, which lets tests compare pointers to tell whether
                // a piece shows its own material or the assembled one.
                sr->SetSharedMaterial(material);
                piece->GetTransform().SetPosition({static_cast<float>(c), -static_cast<float>(r), 0});
            }
        // Must come after the loop, since Prepare records the pieces as they are placed now: their
        // homes, the corners and the picture's box.
        pc->Prepare();
        return pc;
    }
    // Calls without input until nothing moves; returns how many.
    static int Settle(PuzzleController& pc, int most = 600) {
        int n = 0;
        // The limit keeps a piece that never arrives from hanging the test. Before Prepare and
        // after Shutdown the optional is empty, and the loop ends with 0 calls.
        while (pc.piecesInMovement && !pc.piecesInMovement->empty() && n < most) {
            // A pointer at (1000, 1000) is far from the picture and all slots, and nothing is
            // pressed, so these calls only advance movement.
            pc.ProcessPuzzle({1000, 1000, 0}, false, false);
            ++n;
        }
        return n;
    }
    static Transform& PieceAt(PuzzleController& pc, int i) { return *(*pc.pieces)[static_cast<size_t>(i)].transform; }
    // Loose means listed in movedPieces, whether the piece is resting or still travelling to its
    // slot. The list must exist, so call this only on a prepared puzzle that has not been shut
    // down.
    static bool Loose(const PuzzleController& pc, int i) {
        return std::find(pc.movedPieces->begin(), pc.movedPieces->end(), i) != pc.movedPieces->end();
    }
    // Picks piece i up where it lies, with the pointer on its box's centre.
    static void PickUp(PuzzleController& pc, int i) {
        const Vec3 c = (*pc.pieces)[static_cast<size_t>(i)].bounds().center;
        ASSERT_EQ(pc.ProcessPuzzle(c, true, false), PuzzleState::DragPiece);
        ASSERT_EQ(pc.currentPiece, i);
    }
    // The pointer that holds a piece (with mobileDragOffsetY 0.5) with its
    // top-left corner at `corner`.
    static Vec3 PointerFor(Vec2 corner) { return {corner.x + 0.5f, corner.y - 1.0f, 0}; }
    // A movement ends within 1e-5 of its target.
    static void ExpectNear(Vec3 a, Vec3 b) {
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR(a.y, b.y, 1e-5f);
        EXPECT_NEAR(a.z, b.z, 1e-5f);
    }

    std::shared_ptr<Texture2D> texture;
    std::shared_ptr<Material> material;
};

TEST_F(PuzzleControllerTest, PreparingRecordsHomesCornersSizeAndTheBox) {
    // A tint other than white shows that the assembled material copies the colour and changes only
    // the alpha.
    PuzzleController* pc = Squares(4, 3, 0.5f);
    ASSERT_EQ(pc->pieces->size(), 12u);
    for (int i = 0; i < 12; ++i) {
        const PuzzlePiece& p = (*pc->pieces)[static_cast<size_t>(i)];
        EXPECT_EQ(p.m_iPosInArray, i);
        EXPECT_EQ(pc->GetPieceId(p), i);
        EXPECT_EQ(p.startPosition, Vec3(static_cast<float>(i % 4), -static_cast<float>(i / 4), 0));
        EXPECT_EQ(p.velocity, Vec3{});
        EXPECT_EQ(p.materialAssembled, pc->pieceMaterial_assembled);
    }
    EXPECT_EQ(pc->topLeftPiece, 0);
    EXPECT_EQ(pc->bottomRightPiece, 11);
    EXPECT_EQ(pc->maxPieceSize, Vec2(1, 1));
    // The box runs from piece 0's top-left corner (0, 0) to the bottom-right corner of piece 11,
    // which sits at (3, -2) and reaches (4, -3).
    EXPECT_EQ(pc->puzzleDefaultBounds.Min(), Vec3(0, -3, 0));
    EXPECT_EQ(pc->puzzleDefaultBounds.Max(), Vec3(4, 1 - 1, 0));
    EXPECT_EQ(pc->puzzleBounds, pc->puzzleDefaultBounds);
    // The home material is a copy of the pieces' own, at finalTransparency.
    ASSERT_NE(pc->pieceMaterial_assembled, nullptr);
    // Had the pieces' own material been changed in place, loose pieces would turn translucent too.
    // The check of material->color.a below guards the same rule.
    EXPECT_NE(pc->pieceMaterial_assembled, material);
    EXPECT_EQ(pc->pieceMaterial_assembled->color, Color(0.5f, 0.5f, 0.5f, 0.8f));
    EXPECT_EQ(material->color.a, 1.0f);
    EXPECT_TRUE(pc->IsAssembled());
    EXPECT_EQ(pc->ProcessPuzzle({0.5f, -0.5f, 0}, true, false), PuzzleState::PuzzleAssembled)
        << "nothing is loose before the scatter";
}

TEST_F(PuzzleControllerTest, ScatterFramesThePictureWithItsPieces) {
    struct Case {
        int cols, rows;
        int above, below, left, right;
    };
    // The expected counts add up to all pieces: 4 + 4 + 2 + 2 = 12 for 4x3 and 5 + 5 + 2 + 4 = 16
    // for 4x4. The 2x2 case leaves the left side empty, and reading where["left"] then yields 0.
    for (const Case k : {Case{4, 3, 4, 4, 2, 2}, Case{4, 4, 5, 5, 2, 4}, Case{3, 2, 2, 2, 1, 1}, Case{2, 2, 1, 1, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << k.cols << "x" << k.rows);
        PuzzleController* pc = Squares(k.cols, k.rows);
        const int n = k.cols * k.rows;
        // Copied before the scatter, so the slots are judged against the assembled picture's box.
        const Bounds b = pc->puzzleBounds;
        pc->DecomposePuzzle();
        ASSERT_EQ(pc->movedPieces->size(), static_cast<size_t>(n));
        ASSERT_EQ(pc->piecesInMovement->size(), static_cast<size_t>(n));
        std::map<std::string, int> where;
        std::vector<float> rightYs;
        for (const PuzzlePiece& p : *pc->pieces) {
            EXPECT_FALSE(p.useLocalSpace);
            EXPECT_FLOAT_EQ(p.movementTime, 0.05f);
            const Vec3 t = p.targetPosition;
            EXPECT_EQ(t.z, 0.0f);
            ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.y));
            // Exact comparison works because the sides lie at fixed distances from a box with
            // whole-number edges. For 4x3 these are y = 1 above, y = -3.5 below, x = -1 on the
            // left and x = 4.375 on the right.
            if (t.y == b.Max().y + 1.0f) ++where["above"];
            else if (t.y == b.Min().y - 0.5f) ++where["below"];
            else if (t.x == b.Min().x - 1.0f) ++where["left"];
            else if (t.x == b.Max().x + 0.375f) {
                ++where["right"];
                rightYs.push_back(t.y);
            } else ADD_FAILURE() << "a slot nowhere: " << t.x << ", " << t.y;
            // Outside the picture's box: a piece extends right and down from its corner.
            EXPECT_TRUE(t.x + 1.0f <= b.Min().x + 0.5f || t.x >= b.Max().x || t.y <= b.Min().y || t.y - 1.0f >= b.Max().y)
                << t.x << ", " << t.y;
        }
        EXPECT_EQ(where["above"], k.above);
        EXPECT_EQ(where["below"], k.below);
        EXPECT_EQ(where["left"], k.left);
        EXPECT_EQ(where["right"], k.right);
        // Sorting brings equal heights together, so adjacent_find reports any two pieces that
        // share a place in the right column.
        std::sort(rightYs.begin(), rightYs.end());
        EXPECT_EQ(std::adjacent_find(rightYs.begin(), rightYs.end()), rightYs.end()) << "two pieces in one slot";

        // A game is under way: a second scatter is refused.
        const std::vector<int> moved = *pc->movedPieces;
        pc->DecomposePuzzle();
        EXPECT_EQ(*pc->movedPieces, moved);
        EXPECT_EQ(pc->piecesInMovement->size(), static_cast<size_t>(n));

        // One arrival a frame: the pieces all get there, and stay loose at depth 0.
        const int frames = Settle(*pc);
        // With at most one arrival a call, n pieces need at least n calls. Fewer would mean that
        // several left the movement list at once.
        EXPECT_GE(frames, n);
        for (int i = 0; i < n; ++i) {
            const PuzzlePiece& p = (*pc->pieces)[static_cast<size_t>(i)];
            EXPECT_LT((PieceAt(*pc, i).Position() - p.targetPosition).SqrLength(), 1e-9f);
            EXPECT_EQ(PieceAt(*pc, i).Position().z, 0.0f);
        }
        EXPECT_FALSE(pc->IsAssembled());
        GameObject::Create("spacer");
        // The puzzle goes before the next case builds its own, and the frame that follows lets the
        // destruction be carried out.
        Destroy(pc->GetGameObject());
        Frames(1);
    }
}

TEST_F(PuzzleControllerTest, ScatterColumnsForTwelvePieces) {
    PuzzleController* pc = Squares(4, 3);
    pc->DecomposePuzzle();
    // x0 = -1.5, x1 = 4 + 1 - 0.125 = 4.875, stepX = 6.375 / 4; rows: y0 = -3.25,
    // stepY = (0.25 + 3.25) / 2 = 1.75, slot y = -3.25 + 1.75 (k + 0.5) + 0.25.
    std::vector<float> aboveX, leftY, rightY;
    for (const PuzzlePiece& p : *pc->pieces) {
        // Slots below the picture, at y = -3.5, match none of the three branches and are left out.
        // That is why the lists hold 4, 2 and 2 entries, not 12 in all.
        if (p.targetPosition.y == 1.0f) aboveX.push_back(p.targetPosition.x);
        else if (p.targetPosition.x == -1.0f) leftY.push_back(p.targetPosition.y);
        else if (p.targetPosition.x == 4.375f) rightY.push_back(p.targetPosition.y);
    }
    std::sort(aboveX.begin(), aboveX.end());
    std::sort(leftY.begin(), leftY.end());
    std::sort(rightY.begin(), rightY.end());
    ASSERT_EQ(aboveX.size(), 4u);
    // The step is 1.59375 and each piece sits in the middle of its step, so the four corners are
    // at -0.703125, 0.890625, 2.484375 and 4.078125.
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(aboveX[static_cast<size_t>(k)], -1.5f + 6.375f / 4 * (k + 0.5f));
    // Gives -2.125 and -0.375. Both are exact in binary, so the vectors can be compared with plain
    // equality, and the two side columns share the same heights.
    const std::vector<float> rows{-3.25f + 1.75f * 0.5f + 0.25f, -3.25f + 1.75f * 1.5f + 0.25f};
    EXPECT_EQ(leftY, rows);
    EXPECT_EQ(rightY, rows);
}

TEST_F(PuzzleControllerTest, SlidingOntoALoosePieceWhilePressedPicksItUp) {
    PuzzleController* pc = Squares(4, 3);
    pc->DecomposePuzzle();
    Settle(*pc);
    // Any loose piece will do. Its centre is read only after Settle, because the piece would
    // otherwise have moved on before the press.
    const int id = pc->movedPieces->front();
    const Vec3 centre = (*pc->pieces)[static_cast<size_t>(id)].bounds().center;
    // Pressed on an empty spot (the middle of the picture): nothing.
    EXPECT_EQ(pc->ProcessPuzzle({2, -1.5f, 0}, true, false), PuzzleState::None);
    EXPECT_EQ(pc->currentPiece, -1);
    EXPECT_EQ(pc->GetCurrentPiece(), nullptr);
    // Still pressed, onto the piece.
    EXPECT_EQ(pc->ProcessPuzzle(centre, true, false), PuzzleState::DragPiece);
    EXPECT_EQ(pc->GetCurrentPiece(), &(*pc->pieces)[static_cast<size_t>(id)]);
    // The offset runs from the piece's corner to its centre: half a unit right and half a unit
    // down for a square of one unit.
    EXPECT_EQ(pc->pieceCenterOffset, Vec2(0.5f, -0.5f));
    // Held: lifted towards the camera, its centre mobileDragOffsetY heights above the pointer.
    const Vec3 to{centre.x + 0.25f, centre.y - 0.5f, 0};
    // DragPiece is reported only by the call that takes the piece; the following calls, with the
    // button still down, return None. The second call at the same point shows that the piece is
    // placed from the pointer and does not drift by adding offsets.
    EXPECT_EQ(pc->ProcessPuzzle(to, true, false), PuzzleState::None);
    EXPECT_EQ(pc->ProcessPuzzle(to, true, false), PuzzleState::None);
    const Bounds held = (*pc->pieces)[static_cast<size_t>(id)].bounds();
    EXPECT_NEAR(held.center.x, to.x, 1e-5f);
    // This test leaves mobileDragOffsetY at its default, and 0.4 of a piece height of 1 gives 0.4
    // units.
    EXPECT_NEAR(held.center.y, to.y + 0.4f, 1e-5f);
    EXPECT_EQ(PieceAt(*pc, id).Position().z, -2.0f);
}

TEST_F(PuzzleControllerTest, ReleasedWithinTheAllowedDistanceSnapsHomeAndAtItStays) {
    // The two distances lie on either side of the limit: a piece let go nearer than 1.0 goes home,
    // while one at exactly 1.0 is dropped.
    for (const float dx : {0.99f, 1.0f}) {
        SCOPED_TRACE(dx);
        PuzzleController* pc = Squares(4, 3);
        pc->mobileDragOffsetY = 0.5f;
        pc->DecomposePuzzle();
        Settle(*pc);
        // Where a settled piece stops is within 1e-5 of its slot; this distance is to be exact.
        PieceAt(*pc, 0).SetPosition({-3, 2, 0});
        // At (-3, 2) the piece covers x from -3 to -2 and y from 1 to 2, outside every scatter
        // slot, so no other piece can lie under the pointer.
        PickUp(*pc, 0);  // home (0, 0)
        ASSERT_EQ(pc->pieceCenterOffset, Vec2(0.5f, -0.5f));
        // For 0.99 the pointer is at (1.49, -1), and the corner ends 0.99 to the right of home (0,
        // 0).
        const Vec3 release = PointerFor({dx, 0.0f});
        EXPECT_EQ(pc->ProcessPuzzle(release, true, false), PuzzleState::None);
        ExpectNear(PieceAt(*pc, 0).Position(), {dx, 0, -2});
        const PuzzleState s = pc->ProcessPuzzle(release, false, false);
        EXPECT_EQ(pc->currentPiece, -1);
        if (dx < 1.0f) {
            EXPECT_EQ(s, PuzzleState::ReturnPiece);
            // A piece going home leaves the loose list at once but joins the end of the movement
            // list. From then on it is under way without being loose, which is the state that
            // keeps it from being picked up.
            EXPECT_FALSE(Loose(*pc, 0));
            EXPECT_EQ(pc->piecesInMovement->back(), 0);
            EXPECT_TRUE((*pc->pieces)[0].useLocalSpace);
            EXPECT_FLOAT_EQ((*pc->pieces)[0].movementTime, 0.1f);
            Settle(*pc);
            // Home: sunk behind the loose pieces, translucent.
            EXPECT_LT(Vec2::Distance(PieceAt(*pc, 0).Position().XY(), {0, 0}), 1e-4f);
            EXPECT_NEAR(PieceAt(*pc, 0).Position().z, 0.1f, 1e-4f);
            EXPECT_EQ((*pc->pieces)[0].renderer->SharedMaterial(), pc->pieceMaterial_assembled);
        } else {
            EXPECT_EQ(s, PuzzleState::DropPiece);
            EXPECT_TRUE(Loose(*pc, 0));
            ExpectNear(PieceAt(*pc, 0).Position(), {1, 0, 0});  // where it was let go, back at depth 0
            EXPECT_EQ((*pc->pieces)[0].renderer->SharedMaterial(), material);
        }
        Destroy(pc->GetGameObject());
        Frames(1);
    }
}

TEST_F(PuzzleControllerTest, ADroppedPieceKeepsItsPlaceAboveThePointer) {
    PuzzleController* pc = Squares(4, 3);
    pc->DecomposePuzzle();
    Settle(*pc);
    const int id = pc->movedPieces->back();
    PickUp(*pc, id);
    const Vec3 release{-3.0f, 2.0f, 0};
    // The release comes at a new point with no held call there before it, so the releasing call
    // itself must first move the piece to the pointer and then drop it. The corner lands at (-3.5,
    // 2.9), far from every home.
    EXPECT_EQ(pc->ProcessPuzzle(release, false, false), PuzzleState::DropPiece);
    const Bounds box = (*pc->pieces)[static_cast<size_t>(id)].bounds();
    EXPECT_NEAR(box.center.x, release.x, 1e-5f);
    EXPECT_NEAR(box.center.y, release.y + 0.4f * pc->maxPieceSize.y, 1e-5f);
    EXPECT_EQ(PieceAt(*pc, id).Position().z, 0.0f);
    EXPECT_TRUE(Loose(*pc, id));
    // Nothing moves it afterwards.
    Settle(*pc);
    // Compared without tolerance: a dropped piece is still loose but no longer in movement, so
    // idle calls must leave its position untouched.
    EXPECT_EQ((*pc->pieces)[static_cast<size_t>(id)].bounds().center, box.center);
}

TEST_F(PuzzleControllerTest, APieceGlidingHomeCannotBeTakenButOneTravellingToItsSlotCan) {
    PuzzleController* pc = Squares(4, 3);
    pc->mobileDragOffsetY = 0.5f;
    pc->DecomposePuzzle();
    Settle(*pc);
    PickUp(*pc, 5);
    const Vec3 home = (*pc->pieces)[5].startPosition;
    // Piece 5 is let go half a unit right of its home (1, -1), inside the limit of 1.0, and starts
    // to glide back.
    ASSERT_EQ(pc->ProcessPuzzle(PointerFor({home.x + 0.5f, home.y}), false, false), PuzzleState::ReturnPiece);
    // Pressed on it at once, while it glides.
    const Vec3 at = (*pc->pieces)[5].bounds().center;
    EXPECT_EQ(pc->ProcessPuzzle(at, true, false), PuzzleState::None);
    EXPECT_EQ(pc->currentPiece, -1);
    EXPECT_EQ(pc->GetPointedPieceId(at, true), -1);
    // Ends the press, so that the calls which follow start with the button up.
    pc->ProcessPuzzle(at, false, false);

    // A new scatter once everything is home; a piece is taken on its way out.
    Settle(*pc);
    // Eleven pieces are still loose, as piece 5 is already home. Eleven calls send one each, and
    // the twelfth finds nothing loose and does nothing.
    for (int i = 0; i < 12; ++i) pc->ReturnPiece(-1);
    Settle(*pc);
    ASSERT_TRUE(pc->IsAssembled());
    pc->DecomposePuzzle();
    pc->ProcessPuzzle({1000, 1000, 0}, false, false);
    // This piece is in movement like the gliding one above, but it is still in the loose list, and
    // that makes it takeable.
    const int last = pc->piecesInMovement->back();
    const Vec3 on = (*pc->pieces)[static_cast<size_t>(last)].bounds().center;
    EXPECT_EQ(pc->ProcessPuzzle(on, true, false), PuzzleState::DragPiece);
    EXPECT_EQ(pc->currentPiece, last);
}

TEST_F(PuzzleControllerTest, APressOverTheUserInterfaceNeverPicksAPiece) {
    // The panel covers the left half of the canvas and accepts raycasts. The scene is loaded
    // additively, so what the fixture has set up stays in place.
    ASSERT_NE(SceneManager::LoadSceneFromText(R"({"objects": [
        {"name": "Canvas", "rect": {},
         "components": [{"type": "Canvas", "fields": {"m_ReferenceResolution": [16, 9]}}],
         "children": [{"name": "Panel", "rect": {"anchorMin": [0, 0], "anchorMax": [0.5, 1], "sizeDelta": [0, 0]},
                       "components": [{"type": "Image", "fields": {"m_bRaycastTarget": true}}]}]}]})",
                                              "Ui", LoadSceneMode::Additive),
              nullptr);
    PuzzleController* pc = Squares(4, 3);
    pc->DecomposePuzzle();
    Settle(*pc);
    const Vec3 on = (*pc->pieces)[static_cast<size_t>(pc->movedPieces->front())].bounds().center;
    auto pointerAt = [&](Vec2 screen) {
        test::Pointer(InputEvent::Type::PointerMove, screen);
        // The queued move reaches the event system only when a frame runs.
        Frames(1);
    };
    pointerAt({100, 100});  // on the panel (the screen's left half)
    ASSERT_TRUE(EventSystem::IsPointerOverGameObject());
    // The world point on the piece is the same in both halves of the test; only the real pointer's
    // screen position changes. The refusal therefore comes from the interface check and not from
    // missing the piece.
    EXPECT_EQ(pc->GetPointedPieceId(on, true), -1);
    EXPECT_EQ(pc->ProcessPuzzle(on, true, false), PuzzleState::None);
    EXPECT_EQ(pc->currentPiece, -1);
    pointerAt({1000, 100});  // beside it
    ASSERT_FALSE(EventSystem::IsPointerOverGameObject());
    EXPECT_EQ(pc->ProcessPuzzle(on, true, false), PuzzleState::DragPiece);
}

TEST_F(PuzzleControllerTest, TheLastPieceHomeCompletesThePuzzleForGood) {
    PuzzleController* pc = Squares(3, 2);
    pc->mobileDragOffsetY = 0.5f;
    pc->DecomposePuzzle();
    Settle(*pc);
    // No Settle between the pieces: one may still be gliding home when the next is picked up, and
    // neither must disturb the other.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(pc->IsAssembled());
        PickUp(*pc, i);
        const Vec3 home = (*pc->pieces)[static_cast<size_t>(i)].startPosition;
        ASSERT_EQ(pc->ProcessPuzzle(PointerFor(home.XY()), false, false), PuzzleState::ReturnPiece);
    }
    // The last one still glides: not yet complete.
    EXPECT_FALSE(pc->IsAssembled());
    EXPECT_NE(pc->ProcessPuzzle({1000, 1000, 0}, false, false), PuzzleState::PuzzleAssembled);
    Settle(*pc);
    // Pressed, released and pressed again on piece 0's home: the state is reported on every call,
    // and a new press does not take the piece out.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(pc->ProcessPuzzle({0.5f, -0.5f, 0}, k != 1, false), PuzzleState::PuzzleAssembled);
    EXPECT_EQ(pc->currentPiece, -1);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(PieceAt(*pc, i).Position().z, 0.1f, 1e-4f);
    // A further scatter starts a new game with the same pieces.
    pc->DecomposePuzzle();
    EXPECT_EQ(pc->movedPieces->size(), 6u);
    // The first call after the scatter must no longer report the finished state of the previous
    // game.
    EXPECT_EQ(pc->ProcessPuzzle({1000, 1000, 0}, false, false), PuzzleState::None);
}

TEST_F(PuzzleControllerTest, IndicesOutsideThePiecesAreIgnored) {
    PuzzleController* pc = Squares(4, 3);
    // Nothing loose: ReturnPiece does nothing.
    pc->ReturnPiece(-1);
    EXPECT_TRUE(pc->piecesInMovement->empty());
    pc->DecomposePuzzle();
    Settle(*pc);
    // Twelve pieces have the indices 0 to 11, so 12 is the first one past the end. Both lists
    // checked below must stay as they were.
    pc->ReturnPiece(12);
    pc->MovePiece(-1, {}, true, 0.1f);
    pc->MovePiece(12, {}, true, 0.1f);
    EXPECT_TRUE(pc->piecesInMovement->empty());
    EXPECT_EQ(pc->movedPieces->size(), 12u);
    // The distance of 100 would accept a piece almost anywhere, so the false result can only come
    // from the index.
    EXPECT_FALSE(pc->IsPieceInPlace(12, 100.0f));
    EXPECT_EQ(pc->GetPieceCenterOffset(-1), Vec2{});
    // A negative index sends a random loose piece home.
    Random::Seed(7);
    // The checks that follow hold whichever piece is drawn: one leaves the loose list, and the
    // same one is the only piece in movement.
    pc->ReturnPiece(-1);
    EXPECT_EQ(pc->movedPieces->size(), 11u);
    ASSERT_EQ(pc->piecesInMovement->size(), 1u);
    EXPECT_FALSE(Loose(*pc, pc->piecesInMovement->front()));
}

TEST_F(PuzzleControllerTest, BoxEdgesActivationAndShutdown) {
    PuzzleController* pc = Squares(4, 3);
    // The box spans (0, 0) to (4, -3) with its edges included, so both corners count as inside and
    // a thousandth beyond an edge is outside. The first tuple fixes the type for the braced
    // entries after it.
    for (auto [x, y, in] : {std::tuple{0.0f, 0.0f, true}, {4.0f, -3.0f, true}, {2.0f, -1.5f, true},
                            {-0.001f, -1.0f, false}, {4.001f, -1.0f, false}, {1.0f, 0.001f, false}})
        EXPECT_EQ(pc->IsPointInside(x, y), in) << x << ", " << y;

    pc->SetPiecesActive(false);
    for (int i = 0; i < 12; ++i) EXPECT_FALSE(PieceAt(*pc, i).GetGameObject()->IsActiveSelf());
    // Judged by the first piece alone.
    PieceAt(*pc, 3).GetGameObject()->SetActive(true);
    // Piece 0 is already inactive, so the call sees nothing to change and returns without reaching
    // piece 3. The later call with true finds piece 0 inactive and switches on all twelve.
    pc->SetPiecesActive(false);
    EXPECT_TRUE(PieceAt(*pc, 3).GetGameObject()->IsActiveSelf());
    pc->SetPiecesActive(true);
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(PieceAt(*pc, i).GetGameObject()->IsActiveSelf());

    // Shutdown empties all three lists, and the calls that follow must cope with that. IsAssembled
    // is false here even though nothing is loose, because there are no pieces at all.
    pc->Shutdown();
    EXPECT_FALSE(pc->pieces.has_value());
    EXPECT_FALSE(pc->movedPieces.has_value());
    EXPECT_FALSE(pc->piecesInMovement.has_value());
    EXPECT_FALSE(pc->IsAssembled());
    pc->SetPiecesActive(false);
    pc->CalculateBounds();
    EXPECT_EQ(pc->ProcessPuzzle({0.5f, -0.5f, 0}, true, false), PuzzleState::None);
    // The piece objects are gone only once a frame has run, so the children are counted after it.
    Frames(1);
    EXPECT_EQ(pc->GetTransform().ChildCount(), 0) << "every piece's object is destroyed";
}

} // namespace
} // namespace pb
