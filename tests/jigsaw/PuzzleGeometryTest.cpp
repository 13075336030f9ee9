/*
 * Generates puzzle grids from fixed seeds and checks the resulting numbers, from the nodule point
 * table through edge kinds, outlines, texture rectangles and pivots to finished piece meshes.
 * Generation draws from the shared Random state, so tests seed it before generating a grid, and a
 * failure can be replayed from its seed. Expected sizes are worked out from the grid and picture
 * dimensions instead of being read back from the generator. Grids are stored row by row from the
 * top, while piece indices and coordinates count upwards from the bottom, so many checks convert
 * between the two.
 */
#include "jigsaw/FastPolyLineTriangulator.h"
#include "jigsaw/GeometryPrinters.h"
#include "jigsaw/PieceMesh.h"
#include "jigsaw/PolyLineTriangulator.h"
#include "jigsaw/PuzzleGeometry.h"
#include "platform/math/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace pb {
namespace {

// Equals 62/63, the height of the table's middle point before an edge scales it to the cell.
constexpr float NODULE_TIP = 0.984127f;

// Leaves Random just past the last draw made by generation, which the draw-order test relies on.
// The grid must be sized here because generation fills an existing vector and throws on a wrong
// size.
std::vector<PuzzleElement> Generate(int cols, int rows, int W, int H, uint64_t seed) {
    Random::Seed(seed);
    std::vector<PuzzleElement> grid(static_cast<size_t>(cols * rows));
    PuzzleGeometry::GeneratePuzzlePieces(grid, cols, rows, 200, nullptr, W, H);
    return grid;
}

// Kind 0 is a straight edge; both knobs (1) and holes (2) count as nodules.
int NoduleCount(const PuzzleElement& e) {
    return (e.top != 0) + (e.left != 0) + (e.bottom != 0) + (e.right != 0);
}

TEST(PuzzleGeometry, NoduleShapeIsTheSymmetricTable) {
    const auto& shape = PuzzleGeometry::aNoduleShape;
    ASSERT_EQ(shape.size(), 43u);
    EXPECT_EQ(shape[0], Vec2(-0.5f, 0.0f));
    EXPECT_EQ(shape[1], Vec2(-0.265625f, 0.0f));
    EXPECT_EQ(shape[21], Vec2(0.0f, NODULE_TIP));
    EXPECT_EQ(shape[42], Vec2(0.5f, 0.0f));
    // Point k mirrors point 42 - k, so the middle point 21 is its own mirror and must have x = 0.
    // Every x is a whole number of 1/128 steps, for example -0.265625 is -34/128.
    for (int k = 0; k < 43; ++k) {
        SCOPED_TRACE(k);
        const Vec2 p = shape[k];
        EXPECT_EQ(p.x * 128.0f, std::round(p.x * 128.0f));
        // y is the float nearest (within one unit in the last place) a multiple of 1/63.
        const float k63 = std::round(p.y * 63.0f) / 63.0f;
        // The allowed error is one float step above k63, so a y of 0 leaves practically no slack
        // while larger values may differ by rounding.
        EXPECT_LE(std::fabs(p.y - k63), std::nextafter(k63, 2.0f) - k63);
        EXPECT_EQ(p.x, -shape[42 - k].x);
        EXPECT_EQ(p.y, shape[42 - k].y);
    }
    // Only the base points lie on the edge line.
    for (int k = 2; k <= 40; ++k) EXPECT_GT(shape[k].y, 0.0f) << k;
}

TEST(PuzzleGeometry, EdgeKindsAreStraightOnTheBorderAndComplementaryInside) {
    // 2x2 and 35x35 are the smallest and largest grids that the settings clamp lets through.
    for (auto [cols, rows] : {std::pair{4, 3}, {2, 2}, {35, 35}, {7, 2}}) {
        for (uint64_t seed : {1u, 2u, 999u}) {
            SCOPED_TRACE(testing::Message() << cols << "x" << rows << " seed " << seed);
            const auto grid = Generate(cols, rows, 1024, 768, seed);
            int ones = 0, inner = 0;
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < cols; ++c) {
                    const PuzzleElement& e = grid[r * cols + c];
                    EXPECT_EQ(e.m_iIndexX, c);
                    // Row r counts down from the top but the stored index counts up from the
                    // bottom: in a 3-row grid, r = 0 has index 2.
                    EXPECT_EQ(e.m_iIndexY, rows - 1 - r);
                    EXPECT_EQ(e.top == 0, r == 0);
                    EXPECT_EQ(e.left == 0, c == 0);
                    EXPECT_EQ(e.bottom == 0, r == rows - 1);
                    EXPECT_EQ(e.right == 0, c == cols - 1);
                    if (r + 1 < rows) {
                        // Kinds 1 and 2 add up to 3, so a knob on one side demands a hole on the
                        // other.
                        EXPECT_EQ(grid[(r + 1) * cols + c].top, 3 - e.bottom);
                        ones += e.bottom == 1;
                        ++inner;
                    }
                    if (c + 1 < cols) {
                        EXPECT_EQ(grid[r * cols + c + 1].left, 3 - e.right);
                        ones += e.right == 1;
                        ++inner;
                    }
                }
            }
            // A 4x3 grid has only 17 inner edges, too few for a stable ratio. 35x35 has 2380, so
            // between 596 and 1784 of them must be of kind 1.
            if (inner >= 100) {  // both orientations are drawn
                EXPECT_GT(ones, inner / 4);
                EXPECT_LT(ones, inner * 3 / 4);
            }
        }
    }
}

// One draw per inner edge, row by row, each cell's bottom before its right.
TEST(PuzzleGeometry, InnerEdgesAreDrawnInGridOrder) {
    const int cols = 5, rows = 4;
    const auto grid = Generate(cols, rows, 800, 600, 42);
    // Must be read before reseeding. Matching it after the replay shows that generation made
    // exactly one draw per inner edge and no others.
    const uint32_t afterGeneration = Random::NextU32();
    Random::Seed(42);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const PuzzleElement& e = grid[r * cols + c];
            if (r < rows - 1) {
                // The upper bound is exclusive, so the draw gives 1 or 2.
                EXPECT_EQ(e.bottom, Random::Range(1, 3)) << r << "," << c;
            }
            if (c < cols - 1) {
                EXPECT_EQ(e.right, Random::Range(1, 3)) << r << "," << c;
            }
        }
    }
    EXPECT_EQ(Random::NextU32(), afterGeneration);
}

TEST(PuzzleGeometry, OutlineSizesFollowTheNodules) {
    for (uint64_t seed = 0; seed < 20; ++seed) {
        const auto grid = Generate(4, 3, 1024, 768, seed);
        for (int i = 0; i < 12; ++i) {
            const int c = i % 4, r = i / 4;
            const bool cornerPiece = (c == 0 || c == 3) && (r == 0 || r == 2);
            const bool borderPiece = !cornerPiece && (c == 0 || c == 3 || r == 0 || r == 2);
            // Four corners plus 43 points per nodule: 4 + 2 * 43 = 90, 4 + 3 * 43 = 133, 4 + 4 *
            // 43 = 176.
            const size_t expected = cornerPiece ? 90 : borderPiece ? 133 : 176;
            EXPECT_EQ(grid[i].aUnitPts.size(), expected) << "piece " << i << " seed " << seed;
            EXPECT_EQ(grid[i].aPtsInSpriteTextureSpace.size(), expected);
        }
        for (const PuzzleElement& e : Generate(2, 2, 1024, 768, seed)) {
            EXPECT_EQ(NoduleCount(e), 2);
            EXPECT_EQ(e.aUnitPts.size(), 90u);
        }
    }
}

TEST(PuzzleGeometry, OutlineRunsClockwiseFromTheTopLeftCorner) {
    const auto grid = Generate(4, 3, 1024, 768, 7);
    for (const PuzzleElement& e : grid) {
        // Unit space spans the whole picture with y pointing up, so the top of a cell is at index
        // + 1: the top row of three has index 2 and y = 1.
        const Vec2 tl(e.m_iIndexX * 0.25f, (e.m_iIndexY + 1) / 3.0f);
        EXPECT_NEAR(e.aUnitPts[0].x, tl.x, 1e-6f);
        EXPECT_NEAR(e.aUnitPts[0].y, tl.y, 1e-6f);
        // With y pointing up, a negative signed area means clockwise.
        EXPECT_LT(PolyLineTriangulator::PolyLineArea(e.aUnitPts), 0.0f);
        EXPECT_EQ(e.m_PivotPointInTextureSpace, Vec2(e.aUnitPts[0].x * 1024.0f, e.aUnitPts[0].y * 768.0f));
        for (size_t k = 0; k < e.aUnitPts.size(); ++k)
            EXPECT_EQ(e.aPtsInSpriteTextureSpace[k], Vec2(e.aUnitPts[k].x * 1024.0f, e.aUnitPts[k].y * 768.0f));
    }
}

// Rectangle sizes and nodule reach in pixels, on a square-celled and a
// non-square-celled picture (vertical edges scale by the other axis).
TEST(PuzzleGeometry, CellAndNoduleSizesInPixels) {
    struct Case { int W, H; float cellW, cellH; };
    for (const Case& k : {Case{1024, 768, 256, 256}, Case{1000, 600, 250, 200}}) {
        SCOPED_TRACE(k.W);
        // Nodule height is scaled by 0.3 of the cell size across the edge; for a 256-pixel cell
        // the reach is about 75.6 pixels.
        const float reachX = 0.3f * NODULE_TIP * k.cellW;  // across a vertical edge
        const float reachY = 0.3f * NODULE_TIP * k.cellH;  // across a horizontal edge
        for (uint64_t seed = 0; seed < 10; ++seed) {
            for (const PuzzleElement& e : Generate(4, 3, k.W, k.H, seed)) {
                const Rect& R = e.m_TheTextureRect;
                // Only knobs (kind 1) widen the rectangle. Holes cut inwards and leave it at the
                // cell size.
                const float knobsX = (e.left == 1) + (e.right == 1), knobsY = (e.top == 1) + (e.bottom == 1);
                EXPECT_NEAR(R.width, k.cellW + knobsX * reachX, 1e-3f);
                EXPECT_NEAR(R.height, k.cellH + knobsY * reachY, 1e-3f);
                // Only left and bottom knobs move the origin, which is the lower left corner;
                // right and top knobs just enlarge the size.
                EXPECT_NEAR(R.x, e.m_iIndexX * k.cellW - (e.left == 1) * reachX, 1e-3f);
                EXPECT_NEAR(R.y, e.m_iIndexY * k.cellH - (e.bottom == 1) * reachY, 1e-3f);
                // The first edge is the top one: its nodule follows the corner.
                const auto& px = e.aPtsInSpriteTextureSpace;
                if (e.top != 0) {
                    // The table is 1 wide and scaled by 0.6 along the edge. Its 43 points sit at
                    // px[1] to px[43], which puts the tip, table index 21, at px[22].
                    EXPECT_NEAR(px[43].x - px[1].x, 0.6f * k.cellW, 1e-3f);
                    const float tip = px[22].y - px[0].y;
                    EXPECT_NEAR(tip, e.top == 1 ? reachY : -reachY, 1e-3f);
                }
                if (e.left != 0) {  // the last edge: its nodule ends the outline
                    const size_t n = px.size();
                    // The left edge is walked upwards, so its last point is the higher one. Its
                    // nodule fills n - 43 to n - 1, with the tip at n - 22.
                    EXPECT_NEAR(px[n - 1].y - px[n - 43].y, 0.6f * k.cellH, 1e-3f);
                    const float tip = px[n - 22].x - px[0].x;
                    EXPECT_NEAR(tip, e.left == 1 ? -reachX : reachX, 1e-3f);
                }
            }
        }
    }
}

TEST(PuzzleGeometry, PivotIsTheCellsTopLeftCorner) {
    for (uint64_t seed = 0; seed < 10; ++seed) {
        const auto grid = Generate(4, 3, 1024, 768, seed);
        EXPECT_EQ(grid[0].m_Pivot, Vec2(0.0f, 1.0f));
        for (const PuzzleElement& e : grid) {
            const Rect& R = e.m_TheTextureRect;
            EXPECT_NEAR(R.x + e.m_Pivot.x * R.width, e.m_PivotPointInTextureSpace.x, 1e-3f);
            EXPECT_NEAR(R.y + e.m_Pivot.y * R.height, e.m_PivotPointInTextureSpace.y, 1e-3f);
            // A left or top knob pushes the rectangle past the cell corner and moves the pivot
            // inside it. With a left knob only, on a 256-pixel cell, m_Pivot.x is about 75.6 /
            // 331.6 = 0.23.
            EXPECT_EQ(e.m_Pivot.x > 0.0f, e.left == 1);
            EXPECT_EQ(e.m_Pivot.y < 1.0f, e.top == 1);
        }
    }
}

TEST(PuzzleGeometry, NeighboursShareTheirNodulePoints) {
    const int cols = 4, rows = 3;
    const auto grid = Generate(cols, rows, 1024, 768, 3);
    // Points of one edge's nodule: the top edge is first, the right edge follows it.
    auto nodule = [](const PuzzleElement& e, int edge) {
        // Starts past the top-left corner; each earlier edge then adds its nodule, if it has one,
        // and the next corner. With a straight top and a right nodule, edge 2 starts at 1 + 1 + 44
        // = 46. The requested edge must itself have a nodule, otherwise the 43 points taken belong
        // to other edges or run past the end.
        int start = 1;
        const int kinds[4] = {e.top, e.right, e.bottom, e.left};
        for (int k = 0; k < edge; ++k) start += 1 + (kinds[k] != 0 ? 43 : 0);
        return std::vector<Vec2>(e.aPtsInSpriteTextureSpace.begin() + start,
                                 e.aPtsInSpriteTextureSpace.begin() + start + 43);
    };
    // Both pieces run clockwise, so they walk their common edge in opposite directions.
    auto expectReversed = [](std::vector<Vec2> a, const std::vector<Vec2>& b) {
        std::reverse(a.begin(), a.end());
        for (size_t k = 0; k < a.size(); ++k) {
            EXPECT_NEAR(a[k].x, b[k].x, 1e-3f);
            EXPECT_NEAR(a[k].y, b[k].y, 1e-3f);
        }
    };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const PuzzleElement& e = grid[r * cols + c];
            if (c + 1 < cols) expectReversed(nodule(e, 1), nodule(grid[r * cols + c + 1], 3));
            if (r + 1 < rows) expectReversed(nodule(e, 2), nodule(grid[(r + 1) * cols + c], 0));
        }
    }
}

TEST(PuzzleGeometry, UnknownEdgeKindAddsNothing) {
    std::vector<Vec2> out;
    PuzzleGeometry::AddUnitEdge(out, 3, {0, 1}, {1, 1}, {1, 1});
    PuzzleGeometry::AddUnitEdge(out, -1, {0, 1}, {1, 1}, {1, 1});
    EXPECT_TRUE(out.empty());
    // A straight edge adds only its start corner; the end corner is left to the next edge, so no
    // corner appears twice.
    PuzzleGeometry::AddUnitEdge(out, 0, {0, 1}, {1, 1}, {1, 1});
    EXPECT_EQ(out, (std::vector<Vec2>{{0, 1}}));
}

TEST(PuzzleGeometry, GenerationReturnsTheCellSizeInBaseUnitsAndChecksTheGrid) {
    Random::Seed(1);
    std::vector<PuzzleElement> grid(12);
    const Vec2 size = PuzzleGeometry::GeneratePuzzlePieces(grid, 4, 3, 128, nullptr, 1024, 768);
    // 1024 / 4 and 768 / 3 are both 256 pixels, and 256 / 128 pixels per unit gives 2.
    EXPECT_EQ(size, Vec2(2.0f, 2.0f));
    std::vector<PuzzleElement> wrong(11);
    EXPECT_THROW(PuzzleGeometry::GeneratePuzzlePieces(wrong, 4, 3, 128, nullptr, 1024, 768), std::length_error);
}

TEST(PuzzleGeometry, SettingsAreClampedBeforeGeneration) {
    using S = PuzzleGeometry::GridSettings;
    struct Case { S in, out; };
    // Columns and rows are held to 2..35 and pixels per unit to 10..1024, each independently of
    // the others.
    for (const Case& k : {Case{{1, 50, 200}, {2, 35, 200}},
                          Case{{4, 3, 200}, {4, 3, 200}},
                          Case{{36, -3, 9}, {35, 2, 10}},
                          Case{{2, 35, 5000}, {2, 35, 1024}}}) {
        EXPECT_EQ(PuzzleGeometry::ClampGridSettings(k.in.cols, k.in.rows, k.in.pixelsPerUnit), k.out)
            << k.in.cols << "x" << k.in.rows << " ppu " << k.in.pixelsPerUnit;
    }
}

TEST(PuzzleGeometry, SeedIsTheMillisecondPartOfTheWallClock) {
    using namespace std::chrono;
    EXPECT_EQ(PuzzleGeometry::SeedFromWallClock(system_clock::time_point(milliseconds(1700000000123))), 123u);
    EXPECT_EQ(PuzzleGeometry::SeedFromWallClock(system_clock::time_point(milliseconds(5000))), 0u);
    // Times before the epoch must wrap into 0..999; a plain remainder would give -1 here.
    EXPECT_EQ(PuzzleGeometry::SeedFromWallClock(system_clock::time_point(milliseconds(-1))), 999u);
}

TEST(PuzzleGeometry, WorldLayoutPutsTheTopLeftCornerAtTheOrigin) {
    const Vec2 cell = PuzzleGeometry::CellSizeInWorld(1024, 768, 4, 3, 200);
    EXPECT_EQ(cell, Vec2(1.28f, 1.28f));
    // The row argument counts down from the top, hence the negative y.
    EXPECT_EQ(PuzzleGeometry::PiecePositionInWorld(3, 2, cell), Vec3(3 * 1.28f, -2 * 1.28f, 0.0f));
    EXPECT_EQ(PuzzleGeometry::PiecePositionInWorld(0, 0, cell), Vec3(0, 0, 0));
}

// Every piece triangulates into n - 2 triangles, and its mesh is that
// triangulation inside the sprite rectangle. The reference is run on the
// smaller grids (the comparison tests cover the fast one against it).
TEST(PuzzleGeometry, EveryPieceTriangulatesCompletely) {
    // One triangulator and one mesh serve all pieces, so leftovers from a larger outline would
    // show up in the size checks.
    FastPolyLineTriangulator fast;
    PieceMesh mesh;
    struct Case { int cols, rows, W, H; uint64_t seed; bool reference; };
    for (const Case& k : {Case{4, 3, 1024, 768, 0, true}, Case{4, 3, 1024, 768, 500, true},
                          Case{2, 2, 64, 64, 1, true}, Case{9, 2, 333, 1999, 2, true},
                          Case{35, 35, 2048, 1536, 3, false}}) {
        for (const PuzzleElement& e : Generate(k.cols, k.rows, k.W, k.H, k.seed)) {
            SCOPED_TRACE(testing::Message() << k.cols << "x" << k.rows << " piece " << e.m_iIndexX << ","
                                            << e.m_iIndexY << " seed " << k.seed);
            const size_t n = e.aPtsInSpriteTextureSpace.size();
            ASSERT_TRUE(mesh.Build(e, fast));
            // Refers to the triangulator's own result from the Build call above, so it must be
            // read before the next piece is built.
            const std::vector<int>& corners = fast.Corners();
            if (k.reference) {
                std::vector<int> ref;
                ASSERT_TRUE(PolyLineTriangulator::TriangulateToCorners(e.aPtsInSpriteTextureSpace, ref));
                EXPECT_EQ(corners, ref);
            }
            ASSERT_EQ(corners.size(), 3 * (n - 2));
            ASSERT_EQ(mesh.vertices.size(), 3 * (n - 2));
            ASSERT_EQ(mesh.indices.size(), 3 * (n - 2));
            const Rect& R = e.m_TheTextureRect;
            for (size_t i = 0; i < mesh.vertices.size(); ++i) {
                // Vertices are not shared between triangles: each corner gets its own, and the
                // indices simply count up.
                ASSERT_EQ(mesh.indices[i], i);
                const Vec2 v = mesh.vertices[i];
                // The bounds are exact, without the tolerance used below, so even a rounding error
                // outside the sprite rectangle fails.
                ASSERT_TRUE(v.x >= 0 && v.x <= R.width && v.y >= 0 && v.y <= R.height);
                const Vec2 p = e.aPtsInSpriteTextureSpace[corners[i]];
                ASSERT_NEAR(v.x, p.x - R.x, 1e-3f);
                ASSERT_NEAR(v.y, p.y - R.y, 1e-3f);
            }
        }
    }
}

} // namespace
} // namespace pb
