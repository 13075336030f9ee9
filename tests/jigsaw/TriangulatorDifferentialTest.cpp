// The fast triangulator against the reference, CI-sized; bench/JigsawBench.cpp
// runs the long comparison.
#include "jigsaw/FastPolyLineTriangulator.h"
#include "jigsaw/GeometryPrinters.h"
#include "jigsaw/PolyLineTriangulator.h"
#include "jigsaw/RandomOutlines.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace pb {
namespace {

// Compares both on count outlines from next(source, pts); returns how many
// ears the fast one had to test against every point.
template <class Next>
int ExpectSameTriangles(int count, Next next) {
    test::RandomOutlines source(12345);
    FastPolyLineTriangulator fast;  // one instance: buffers reused across sizes
    std::vector<Vec2> pts;
    std::vector<int> ref, got;
    int wide = 0;
    for (int i = 0; i < count; ++i) {
        next(source, pts);
        ref.assign(1, -7);  // both append to what is there
        got.assign(1, -7);
        const bool refDone = PolyLineTriangulator::TriangulateToCorners(pts, ref);
        const bool fastDone = fast.TriangulateToCorners(pts, got);
        if (refDone != fastDone || ref != got) {
            ADD_FAILURE() << "outline " << i << " of " << pts.size() << " points: "
                          << ::testing::PrintToString(pts);
            return wide;
        }
        wide += fast.LastStats().wideEars;
    }
    return wide;
}

TEST(FastPolyLineTriangulator, MatchesTheReferenceOnRandomJigsawOutlines) {
    const int wide = ExpectSameTriangles(1200, [](test::RandomOutlines& s, std::vector<Vec2>& p) { s.Next(p); });
    EXPECT_GT(wide, 0);  // the sliver path was taken
}

TEST(FastPolyLineTriangulator, MatchesTheReferenceOnOtherPolygons) {
    ExpectSameTriangles(1000, [](test::RandomOutlines& s, std::vector<Vec2>& p) { s.NextPolygon(p); });
}

TEST(FastPolyLineTriangulator, PointOutsideASliverEarsBoxCanBlockIt) {
    // Counter-clockwise; the first corner tried is B = pts[0] between A = pts[4]
    // and C = pts[1], nearly in line. P = pts[2] lies on beyond C, outside the
    // ear's bounding box, yet the single-precision inside test accepts it, so
    // the reference refuses that ear: a filter by the plain box would not.
    const std::vector<Vec2> pts = {{753.932739f, 279.989319f},
                                   {858.371948f, 317.779541f},
                                   {887.674744f, 328.382446f},
                                   {780.0f, 500.0f},
                                   {701.552795f, 261.036194f}};
    const Vec2 A = pts[4], B = pts[0], C = pts[1], P = pts[2];
    ASSERT_TRUE(PolyLineTriangulator::InsideTriangle(A.x, A.y, B.x, B.y, C.x, C.y, P.x, P.y));
    ASSERT_GT(P.x, std::max({A.x, B.x, C.x}));

    std::vector<int> ref, got;
    EXPECT_TRUE(PolyLineTriangulator::TriangulateToCorners(pts, ref));
    EXPECT_EQ(ref, (std::vector<int>{1, 2, 3, 3, 4, 0, 0, 1, 3}));
    FastPolyLineTriangulator fast;
    EXPECT_TRUE(fast.TriangulateToCorners(pts, got));
    EXPECT_EQ(got, ref);
}

TEST(FastPolyLineTriangulator, NonFiniteCoordinatesTakeTheReferencesScans) {
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    FastPolyLineTriangulator fast;
    for (const std::vector<Vec2>& pts : {std::vector<Vec2>{{0, 0}, {4, 0}, {nan, 2}, {0, 4}},
                                         std::vector<Vec2>{{0, 0}, {inf, 0}, {2, 2}, {0, 4}, {-1, 2}},
                                         std::vector<Vec2>{{0, 0}, {1e30f, 0}, {1e30f, 1e30f}, {0, 1e30f}}}) {
        std::vector<int> ref, got;
        EXPECT_EQ(fast.TriangulateToCorners(pts, got), PolyLineTriangulator::TriangulateToCorners(pts, ref));
        EXPECT_EQ(got, ref) << ::testing::PrintToString(pts);
    }
}

} // namespace
} // namespace pb
