#include "jigsaw/FastPolyLineTriangulator.h"
#include "jigsaw/PolyLineTriangulator.h"
#include "jigsaw/GeometryPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace pb {
namespace {

using Pts = std::vector<Vec2>;

struct Reference {
    bool operator()(const Pts& pts, Pts& out) { return PolyLineTriangulator::TriangulatePolyLine(pts, out); }
};
struct Fast {
    FastPolyLineTriangulator t;
    bool operator()(const Pts& pts, Pts& out) { return t.TriangulatePolyLine(pts, out); }
};

template <class T>
class TriangulatorTest : public ::testing::Test {
protected:
    T triangulate;
};
using Implementations = ::testing::Types<Reference, Fast>;
TYPED_TEST_SUITE(TriangulatorTest, Implementations);

TYPED_TEST(TriangulatorTest, ClockwiseSquareIsWalkedInReverse) {
    const Pts square = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    EXPECT_EQ(PolyLineTriangulator::PolyLineArea(square), -1.0f);
    Pts tris;
    EXPECT_TRUE(this->triangulate(square, tris));
    const Pts expected = {{0, 1}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(tris, expected);
}

TYPED_TEST(TriangulatorTest, CounterClockwiseSquareKeepsItsOrder) {
    const Pts square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(PolyLineTriangulator::PolyLineArea(square), 1.0f);
    Pts tris;
    EXPECT_TRUE(this->triangulate(square, tris));
    // First ear at position 0, then the walk resumes past the ear's far end.
    const Pts expected = {{0, 1}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(tris, expected);
}

TYPED_TEST(TriangulatorTest, ThreePointsMakeOneTriangle) {
    const Pts tri = {{0, 0}, {0, 2}, {3, 0}};  // clockwise
    Pts tris;
    EXPECT_TRUE(this->triangulate(tri, tris));
    const Pts expected = {{0, 0}, {3, 0}, {0, 2}};
    EXPECT_EQ(tris, expected);
}

TYPED_TEST(TriangulatorTest, FewerThanThreePointsMakeNothing) {
    for (const Pts& pts : {Pts{}, Pts{{1, 1}}, Pts{{0, 0}, {1, 1}}}) {
        Pts tris = {{7, 7}};
        EXPECT_FALSE(this->triangulate(pts, tris));
        EXPECT_EQ(tris, (Pts{{7, 7}})) << pts.size() << " points";
    }
}

TYPED_TEST(TriangulatorTest, CollinearPointsExhaustTheBudget) {
    Pts tris;
    EXPECT_FALSE(this->triangulate(Pts{{0, 0}, {1, 1}, {2, 2}}, tris));
    EXPECT_TRUE(tris.empty());
}

TYPED_TEST(TriangulatorTest, PointOnAnEarsEdgeBlocksIt) {
    // Counter-clockwise; the first corner tried is (0,0) with neighbours (0,4)
    // and (4,0). (2,2) lies exactly on that ear's far edge, so the ear is
    // refused and the walk clips at (4,0) first.
    const Pts pts = {{0, 0}, {4, 0}, {2, 2}, {0, 4}};
    Pts tris;
    EXPECT_TRUE(this->triangulate(pts, tris));
    const Pts expected = {{0, 0}, {4, 0}, {2, 2}, {2, 2}, {0, 4}, {0, 0}};
    EXPECT_EQ(tris, expected);

    // Moved just off the edge, outward, the point no longer blocks.
    const Pts off = {{0, 0}, {4, 0}, {2.25f, 2.25f}, {0, 4}};
    Pts tris2;
    EXPECT_TRUE(this->triangulate(off, tris2));
    const Pts expected2 = {{0, 4}, {0, 0}, {4, 0}, {4, 0}, {2.25f, 2.25f}, {0, 4}};
    EXPECT_EQ(tris2, expected2);
}

TYPED_TEST(TriangulatorTest, ReflexPolygonKeepsTheReferenceOrder) {
    // An arrow head: (2,1) is reflex and blocks the ears that would cover it.
    const Pts arrow = {{0, 0}, {2, 1}, {4, 0}, {2, 4}};
    Pts tris;
    EXPECT_TRUE(this->triangulate(arrow, tris));
    Pts ref;
    PolyLineTriangulator::TriangulatePolyLine(arrow, ref);
    EXPECT_EQ(tris, ref);
    EXPECT_EQ(tris.size(), 6u);
    for (size_t t = 0; t < tris.size(); t += 3)  // every triangle counter-clockwise
        EXPECT_GT((tris[t + 1].x - tris[t].x) * (tris[t + 2].y - tris[t].y) -
                      (tris[t + 1].y - tris[t].y) * (tris[t + 2].x - tris[t].x),
                  0.0f);
}

TYPED_TEST(TriangulatorTest, SelfCrossingOutlineKeepsThePartialResult) {
    // A bow tie: two ears, then nothing but degenerate corners remain.
    const Pts bowTie = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    Pts tris, ref;
    const bool refDone = PolyLineTriangulator::TriangulatePolyLine(bowTie, ref);
    EXPECT_EQ(this->triangulate(bowTie, tris), refDone);
    EXPECT_EQ(tris, ref);
}

TEST(PolyLineTriangulator, InsideTriangleCountsEdgesAndCorners) {
    const auto inside = [](float px, float py) {
        return PolyLineTriangulator::InsideTriangle(0, 0, 4, 0, 0, 4, px, py);
    };
    EXPECT_TRUE(inside(1, 1));
    EXPECT_TRUE(inside(2, 0));   // on an edge
    EXPECT_TRUE(inside(2, 2));   // on the long edge
    EXPECT_TRUE(inside(4, 0));   // a corner
    EXPECT_FALSE(inside(2.5f, 2.5f));
    EXPECT_FALSE(inside(-0.001f, 1));
    EXPECT_EQ(PolyLineTriangulator::PolyLineArea({}), 0.0f);
}

} // namespace
} // namespace pb
