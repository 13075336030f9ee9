// The generator's run-time half: settings, the guarded block and its warning,
// the sprites and piece objects, their names and layout, and what the
// assembled pieces show.
#include "jigsaw/JigsawFixture.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "render/GoldenImage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pb {
namespace {

using test::JigsawFixture;

// Collects the text of every warning logged since the last Debug::Clear, in log order. Lines of
// other levels are skipped, so a test that wants silence must check Debug::Lines itself.
std::vector<std::string> Warnings() {
    std::vector<std::string> out;
    for (const auto& l : Debug::Lines())
        if (l.level == Debug::Level::Warning) out.push_back(l.text);
    return out;
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class PuzzleGeneratorTest : public JigsawFixture {};

TEST_F(PuzzleGeneratorTest, PiecesAreNamedAndLaidOutAsTheAssembledPicture) {
    PuzzleGenerator_Runtime* gen = LoadGenerator();
    ASSERT_NE(gen, nullptr);
    EXPECT_EQ(gen->cols, 4);
    EXPECT_EQ(gen->rows, 3);
    EXPECT_EQ(gen->pixelsPerUnit, 200);
    gen->m_TheJigsawImage = Picture(1024, 768, "art/pages/gradient.png");
    PuzzleController* puzzle = gen->CreatePuzzle();
    ASSERT_NE(puzzle, nullptr);
    // The generator keeps hold of the puzzle it made, and the returned pointer must be that same
    // controller.
    EXPECT_EQ(puzzle, gen->puzzle.Get());
    EXPECT_TRUE(Warnings().empty());

    GameObject* go = puzzle->GetGameObject();
    // The middle part is the picture's file name without folder and extension, followed by columns
    // x rows.
    EXPECT_EQ(go->Name(), "Puzzle_gradient_4x3");
    EXPECT_TRUE(go->IsActiveSelf());
    EXPECT_EQ(go->GetTransform().Parent(), &gen->GetTransform()) << "made beside its template";
    ASSERT_EQ(go->GetTransform().ChildCount(), 12);
    // 1024 / 4 / 200 = 768 / 3 / 200 = 1.28 world units a cell.
    const float cell = 1.28f;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Children are made row by row from the top left, so the child index also finds the
            // piece's entry in puzzleGrid.
            const int i = r * 4 + c;
            SCOPED_TRACE(i);
            GameObject* piece = go->GetTransform().GetChild(i)->GetGameObject();
            EXPECT_EQ(piece->Name(), "piece_" + std::to_string(c) + "x" + std::to_string(r));
            EXPECT_TRUE(piece->IsActiveSelf());
            const SpriteRenderer* sr = piece->GetComponent<SpriteRenderer>();
            ASSERT_NE(sr, nullptr);
            ASSERT_NE(sr->GetSprite(), nullptr);
            // Object and sprite count differently: the object is named by column and row, the
            // sprite by its running index. The last piece is thus object piece_3x2 with sprite
            // piece_11, since 2 * 4 + 3 = 11.
            EXPECT_EQ(sr->GetSprite()->Name(), "piece_" + std::to_string(i));
            EXPECT_EQ(sr->GetSprite()->GetTexture(), gen->m_TheJigsawImage);
            EXPECT_EQ(sr->GetSprite()->PixelsPerUnit(), 200.0f);
            const PuzzleElement& e = gen->puzzleGrid[static_cast<size_t>(i)];
            EXPECT_EQ(sr->GetSprite()->GetRect(), e.m_TheTextureRect);
            EXPECT_EQ(sr->GetSprite()->Pivot(), e.m_Pivot);
            const Vec3 p = piece->GetTransform().Position();
            EXPECT_FLOAT_EQ(p.x, static_cast<float>(c) * cell);
            EXPECT_FLOAT_EQ(p.y, -static_cast<float>(r) * cell);
            EXPECT_EQ(p.z, 0.0f);
            // The cell (without its knobs) lies right of and below its position.
            const Bounds b = sr->GetBounds();
            // Knobs can only widen the bounds beyond the cell, so these are inequalities, with a
            // small allowance for rounding.
            EXPECT_LE(b.Min().x, p.x + 1e-4f);
            EXPECT_GE(b.Max().y, p.y - 1e-4f);
            EXPECT_GE(b.Max().x, p.x + cell - 1e-4f);
            EXPECT_LE(b.Min().y, p.y - cell + 1e-4f);
        }
    }
    const SpriteRenderer* last = go->GetTransform().Find("piece_3x2")->GetGameObject()->GetComponent<SpriteRenderer>();
    EXPECT_EQ(last->GetSprite()->Name(), "piece_11");
    EXPECT_EQ(last->GetTransform().Position(), Vec3(3 * cell, -2 * cell, 0));

    // Prepared: homes, corners, the picture's box.
    ASSERT_TRUE(puzzle->pieces.has_value());
    EXPECT_EQ(puzzle->pieces->size(), 12u);
    EXPECT_EQ(puzzle->topLeftPiece, 0);
    EXPECT_EQ(puzzle->bottomRightPiece, 11);
    EXPECT_TRUE(puzzle->IsAssembled());
    const Bounds box = puzzle->puzzleDefaultBounds;
    EXPECT_NEAR(box.Min().x, 0.0f, 1e-5f);
    EXPECT_NEAR(box.Max().y, 0.0f, 1e-5f);
    // Four cells across and three down make 5.12 by 3.84 units. No knob may stick out past the
    // picture's outer edge, or the box would be larger.
    EXPECT_NEAR(box.Max().x, 4 * cell, 1e-5f);
    EXPECT_NEAR(box.Min().y, -3 * cell, 1e-5f);
    EXPECT_EQ(puzzle->puzzleBounds, box);
}

TEST_F(PuzzleGeneratorTest, EveryPieceIsTriangulatedCompletely) {
    // The sizes run from the smallest grid allowed to the largest, where 35 x 35 gives 1225 pieces
    // to triangulate.
    for (auto [cols, rows] : {std::pair{4, 3}, {2, 2}, {9, 6}, {35, 35}}) {
        SCOPED_TRACE(testing::Message() << cols << "x" << rows);
        // Log lines pile up from case to case, so without this a warning in one grid size would
        // also fail the next ones.
        Debug::Clear();
        PuzzleGenerator_Runtime* gen =
            LoadGenerator("\"cols\": " + std::to_string(cols) + ", \"rows\": " + std::to_string(rows));
        ASSERT_NE(gen, nullptr);
        gen->m_TheJigsawImage = Picture(1920, 1080, "art/pages/wide.png");
        PuzzleController* puzzle = gen->CreatePuzzle();
        ASSERT_NE(puzzle, nullptr);
        EXPECT_TRUE(Warnings().empty());
        const Transform& t = puzzle->GetTransform();
        ASSERT_EQ(t.ChildCount(), cols * rows);
        for (int i = 0; i < t.ChildCount(); ++i) {
            const Sprite& s = *t.GetChild(i)->GetGameObject()->GetComponent<SpriteRenderer>()->GetSprite();
            // Cutting a simple outline of n points into triangles always gives n - 2 of them: 10
            // points make 8 triangles and 24 indices. A smaller count means that the triangulation
            // stopped early.
            const size_t n = gen->puzzleGrid[static_cast<size_t>(i)].aPtsInSpriteTextureSpace.size();
            ASSERT_EQ(s.Triangles().size(), 3 * (n - 2)) << s.Name();
            ASSERT_EQ(s.GeometryVertices().size(), 3 * (n - 2)) << s.Name();
            // Index k points at vertex k, so triangles share no vertices. The area loop relies on
            // this when it takes the vertices three at a time.
            for (size_t k = 0; k < s.Triangles().size(); ++k) ASSERT_EQ(s.Triangles()[k], k) << s.Name();
            // The mesh's area is the outline's: nothing left out, nothing doubled.
            double area = 0;
            const auto& v = s.GeometryVertices();
            // The sum is signed, so a triangle wound the wrong way subtracts its area instead of
            // hiding the mistake.
            for (size_t k = 0; k < v.size(); k += 3)
                area += 0.5 * ((v[k + 1].x - v[k].x) * (v[k + 2].y - v[k].y) -
                               (v[k + 1].y - v[k].y) * (v[k + 2].x - v[k].x));
            // PolyLineArea gives these outlines the opposite sign to the triangle sum, hence the
            // minus. The tolerance is a thousandth of the piece's own area, so small and large
            // pieces are judged alike.
            const double outline = -PolyLineTriangulator::PolyLineArea(gen->puzzleGrid[static_cast<size_t>(i)].aPtsInSpriteTextureSpace);
            ASSERT_NEAR(area, outline, 1e-3 * outline) << s.Name();
        }
        // Takes the scene away at once, so the next round loads its generator into a fresh one and
        // the search by name finds only that.
        World::Get().DestroySceneNow(World::Get().FindScene("Jigsaw"));
    }
}

TEST_F(PuzzleGeneratorTest, SettingsAreClampedAndWrittenBackBeforeGenerating) {
    struct Case {
        int cols, rows, ppu;
        int wantCols, wantRows, wantPpu;
    };
    // The cases step over each limit: 2 to 35 for columns and rows, 10 to 1024 for pixels per
    // unit. The last case lies inside all of them and must come through unchanged.
    for (const Case k : {Case{1, 50, 5, 2, 35, 10}, Case{36, 1, 2000, 35, 2, 1024}, Case{4, 3, 200, 4, 3, 200}}) {
        SCOPED_TRACE(testing::Message() << k.cols << "x" << k.rows << " at " << k.ppu);
        PuzzleGenerator_Runtime* gen = LoadGenerator("\"cols\": " + std::to_string(k.cols) +
                                                     ", \"rows\": " + std::to_string(k.rows) +
                                                     ", \"pixelsPerUnit\": " + std::to_string(k.ppu));
        ASSERT_NE(gen, nullptr);
        gen->m_TheJigsawImage = Picture(640, 480, "art/pages/small.png");
        PuzzleController* puzzle = gen->CreatePuzzle();
        ASSERT_NE(puzzle, nullptr);
        // The clamped values are stored in the generator's own fields, and the grid, the children,
        // the puzzle's name and the sprites must all agree with them. For 1 x 50 that means 2 x
        // 35, or 70 pieces.
        EXPECT_EQ(gen->cols, k.wantCols);
        EXPECT_EQ(gen->rows, k.wantRows);
        EXPECT_EQ(gen->pixelsPerUnit, k.wantPpu);
        EXPECT_EQ(gen->puzzleGrid.size(), static_cast<size_t>(k.wantCols * k.wantRows));
        EXPECT_EQ(puzzle->GetTransform().ChildCount(), k.wantCols * k.wantRows);
        EXPECT_EQ(puzzle->GetGameObject()->Name(),
                  "Puzzle_small_" + std::to_string(k.wantCols) + "x" + std::to_string(k.wantRows));
        const Sprite& s = *puzzle->GetTransform().GetChild(0)->GetGameObject()->GetComponent<SpriteRenderer>()->GetSprite();
        EXPECT_EQ(s.PixelsPerUnit(), static_cast<float>(k.wantPpu));
        World::Get().DestroySceneNow(World::Get().FindScene("Jigsaw"));
    }
}

// One way for the generation to fail: how the generator and its two templates are set up, and what
// must be seen afterwards.
struct Failure {
    const char* name;
    bool picture;
    // Fields added to the generator's JSON; an empty text leaves its defaults.
    const char* generatorFields;
    // The component lists of the two templates as JSON; "[]" makes a template without any
    // component.
    const char* pieceTemplate;
    const char* puzzleTemplate;
    const char* says;         // in the warning after its first line
    int objectsLeft;          // puzzle objects made before the failure
};

// Takes its scene setup from the fixture and the broken configuration from the parameter.
class GeneratorFailureTest : public JigsawFixture, public ::testing::WithParamInterface<Failure> {};

TEST_P(GeneratorFailureTest, LogsOneWarningAndMakesNoPieces) {
    const Failure& f = GetParam();
    PuzzleGenerator_Runtime* gen = LoadGenerator(f.generatorFields, f.pieceTemplate, f.puzzleTemplate);
    ASSERT_NE(gen, nullptr);
    if (f.picture) gen->m_TheJigsawImage = Picture(256, 256, "art/pages/square.png");
    // Drops whatever loading the scene has logged, so that the single warning counted below comes
    // from CreatePuzzle.
    Debug::Clear();
    PuzzleController* puzzle = gen->CreatePuzzle();
    const std::vector<std::string> w = Warnings();
    ASSERT_EQ(w.size(), 1u);
    // rfind with start position 0 can match only at the very beginning, so this tests the prefix.
    EXPECT_EQ(w[0].rfind("SOMETHING WENT WRONG! \n", 0), 0u) << w[0];
    EXPECT_NE(w[0].find(f.says), std::string::npos) << w[0];
    EXPECT_NE(w[0].find("PuzzleGenerator_Runtime on \"Generator\""), std::string::npos) << w[0];
    EXPECT_EQ(Debug::Lines().size(), 1u) << "nothing else is logged";
    EXPECT_EQ(MadeObjects(), f.objectsLeft);
    // No piece was made anywhere, and what is returned is what the generator holds.
    EXPECT_EQ(puzzle, gen->puzzle.Get());
    if (puzzle) {
        // A puzzle object may survive the failure, but Prepare must not have run on it.
        EXPECT_FALSE(puzzle->pieces.has_value());
        // Such an object may still have children of its own, so they are not forbidden; what none
        // of them may have is a renderer with a sprite.
        for (int i = 0; i < puzzle->GetTransform().ChildCount(); ++i) {
            const SpriteRenderer* sr = puzzle->GetTransform().GetChild(i)->GetGameObject()->GetComponent<SpriteRenderer>();
            EXPECT_TRUE(!sr || !sr->GetSprite());
        }
    }
}

// The counts of objects left show the order of work: picture and puzzle template are checked
// before anything is made, while a missing piece template is noticed only after the puzzle object
// exists. Moving a check changes the last number of its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratorFailureTest,
    ::testing::Values(
        Failure{"NoPicture", false, "", R"([{"type": "SpriteRenderer"}])", R"([{"type": "PuzzleController"}])",
                "no picture to cut", 0},
        Failure{"NoPuzzleTemplate", true, R"("m_PuzzlePrefab": null)", R"([{"type": "SpriteRenderer"}])",
                R"([{"type": "PuzzleController"}])", "m_PuzzlePrefab is none", 0},
        Failure{"NoPieceTemplate", true, R"("m_PuzzlePiecePrefab": null)", R"([{"type": "SpriteRenderer"}])",
                R"([{"type": "PuzzleController"}])", "m_PuzzlePiecePrefab is none", 1},
        Failure{"PieceWithoutRenderer", true, "", "[]", R"([{"type": "PuzzleController"}])",
                "the piece template carries no SpriteRenderer", 1},
        Failure{"PuzzleWithoutController", true, "", R"([{"type": "SpriteRenderer"}])", "[]",
                "the puzzle template carries no PuzzleController", 1}),
    [](const ::testing::TestParamInfo<Failure>& i) { return std::string(i.param.name); });

// Each generation is seeded from the wall clock's milliseconds (virtual in
// headless runs): the same moment gives the same cut, another moment another.
TEST_F(PuzzleGeneratorTest, TheCutFollowsTheWallClock) {
    // The grid is larger than the default to make a chance match unlikely: 48 cells give 96 values
    // to compare.
    PuzzleGenerator_Runtime* gen = LoadGenerator(R"("cols": 8, "rows": 6)");
    ASSERT_NE(gen, nullptr);
    gen->m_TheJigsawImage = Picture(800, 600, "art/pages/clock.png");
    auto cut = [&] {
        gen->CreatePuzzle();
        std::vector<int> kinds;
        // A seam inside the picture is the bottom or the right side of exactly one cell, so these
        // two values per cell describe the whole cut.
        for (const PuzzleElement& e : gen->puzzleGrid) {
            kinds.push_back(e.bottom);
            kinds.push_back(e.right);
        }
        return kinds;
    };
    const int ms = Time::WallClockMilliseconds();
    const std::vector<int> first = cut();
    // The virtual clock stands still while no frame runs, so both cuts get the same seed. If the
    // time had moved on, the comparison below would prove nothing.
    ASSERT_EQ(Time::WallClockMilliseconds(), ms);
    EXPECT_EQ(cut(), first);
    Frames(1);
    // Makes sure that the frame really changed the milliseconds, and with them the seed, before a
    // different cut is expected.
    ASSERT_NE(Time::WallClockMilliseconds(), ms);
    EXPECT_NE(cut(), first);
}

// The pieces of a page-sized picture, assembled, show that picture: drawn
// through an orthographic camera they match the whole picture drawn as one
// sprite, with next to nothing of the background showing between them.
TEST_F(PuzzleGeneratorTest, AssembledPiecesShowThePagePicture) {
    PuzzleGenerator_Runtime* gen = LoadGenerator();
    ASSERT_NE(gen, nullptr);
    gen->m_TheJigsawImage = PagePicture("meadow");
    ASSERT_EQ(gen->m_TheJigsawImage->Width(), 1920);
    PuzzleController* puzzle = gen->CreatePuzzle();
    ASSERT_NE(puzzle, nullptr);
    EXPECT_EQ(puzzle->GetGameObject()->Name(), "Puzzle_meadow_4x3");

    // 1920 x 1080 at 200 pixels a unit: 9.6 x 5.4 units from the origin down.
    const Rgba8 magenta{255, 0, 255, 255};
    GameObject* camGo = GameObject::Create("Camera");
    // The middle of the 9.6 x 5.4 picture, which hangs down from the origin; the camera stands in
    // front of it and looks along +z.
    camGo->GetTransform().SetPosition({4.8f, -2.7f, -10.0f});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->SetOrthographic(true);
    // Magenta marks what no sprite covers: where it shows through the assembled pieces, there is a
    // gap.
    cam->SetBackgroundColor(Color::FromBytes(magenta.r, magenta.g, magenta.b));
    GameObject* whole = GameObject::Create("Whole");
    // Pieces and whole picture occupy the same place, so only one of them may be active in a
    // frame. The frame helper below switches between them.
    whole->SetActive(false);
    whole->AddComponent<SpriteRenderer>()->SetSprite(
        Sprite::Create(gen->m_TheJigsawImage, Rect(0, 0, 1920, 1080), {0, 1}, 200.0f, "whole"));
    RenderDevice* device = RenderSystem::Device();
    ASSERT_NE(device, nullptr);
    auto frame = [&](bool bPieces) {
        puzzle->GetGameObject()->SetActive(bPieces);
        whole->SetActive(!bPieces);
        // Activation takes effect on screen only with a newly rendered frame. The target is then
        // set back to the screen so that ReadPixels reads that image.
        Frames(1);
        device->SetTarget(nullptr);
        return device->ReadPixels();
    };
    struct Diff {
        long gaps = 0, off = 0, total = 0;
        double mean = 0;
    };
    auto compare = [&](const Image& pieces, const Image& picture) {
        Diff d;
        d.total = static_cast<long>(pieces.Width()) * pieces.Height();
        double sum = 0;
        for (int y = 0; y < pieces.Height(); ++y)
            for (int x = 0; x < pieces.Width(); ++x) {
                const Rgba8 a = pieces.Pixel(x, y), b = picture.Pixel(x, y);
                // If the whole picture itself showed magenta, by not covering the screen or by
                // containing that colour, the gap count would mean nothing, so this fails the
                // test.
                if (b == magenta) ADD_FAILURE() << "the picture does not fill the screen at " << x << ", " << y;
                if (a == magenta) {
                    ++d.gaps;
                    // A gap is counted by itself and kept out of the colour difference, where its
                    // large value would swamp the mean.
                    continue;
                }
                // The largest of the three channel differences stands for the pixel. Up to 48 it
                // still counts as matching, from 49 on it is off.
                const int m = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                sum += m;
                d.off += m > 48;
            }
        d.mean = sum / static_cast<double>(d.total);
        std::printf("seam pixels %ld, other pixels off %ld, of %ld; mean difference %.3f\n", d.gaps, d.off, d.total,
                    d.mean);
        return d;
    };

    // The whole picture, at two thirds of its size.
    cam->SetOrthographicSize(2.7f);
    const Image shrunk = frame(true);
    const std::string shot = test::WriteActual(shrunk, "jigsaw", "assembled_meadow_4x3.png");
    const Diff small = compare(shrunk, frame(false));
    // An integer division sets the limit: 1280 x 720 is 921600 pixels, and a 500th of that is
    // 1843. Here scaling blends neighbouring texels, so colours are judged by their mean and not
    // pixel by pixel.
    EXPECT_LT(small.gaps, small.total / 500) << shot;
    EXPECT_LT(small.mean, 1.5) << shot;

    // Its middle, a texel a pixel: the pieces hold exactly the picture's texels.
    cam->SetOrthographicSize(1.8f);
    const Image exact = frame(true);
    const std::string shot2 = test::WriteActual(exact, "jigsaw", "assembled_meadow_4x3_middle.png");
    const Diff one = compare(exact, frame(false));
    EXPECT_LT(one.gaps, one.total / 1000) << shot2;
    EXPECT_EQ(one.off, 0) << shot2;
}

} // namespace
} // namespace pb
