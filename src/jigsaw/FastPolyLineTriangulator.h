#pragma once
#include "jigsaw/PolyLineTriangulator.h"
#include "platform/math/Vec.h"

#include <cstdint>
#include <vector>

namespace pb {

// Ear clipping that yields exactly the triangles of PolyLineTriangulator, in
// the same order, much faster. The walk over the corners is the reference's,
// on a linked list (removing an ear is O(1)) and with each corner's convexity
// kept rather than recomputed. Whether a convex corner is an ear is decided by
// the same single-precision inside test, but only on points that can pass it:
// those in the ear's bounding box widened by a bound on how far outside a
// triangle that test can still answer "inside" (large for slivers, whose box
// then holds most points). The points skipped are therefore ones the
// reference rejects, for any outline with finite coordinates of ordinary
// magnitude; other outlines take the reference's full scans.
//
// The points are kept in buckets of x, padded to blocks of four and tested
// four at a time against the box and then the triangle; clipped corners and
// the ear's own corners are NaN there, which no test accepts.
//
// Keeps its scratch buffers between calls: reuse one instance.
class FastPolyLineTriangulator {
public:
    // As PolyLineTriangulator::TriangulatePolyLine.
    bool TriangulatePolyLine(const std::vector<Vec2>& aPolyLinePts, std::vector<Vec2>& aTrisOut);
    // As PolyLineTriangulator::TriangulateToCorners.
    bool TriangulateToCorners(const std::vector<Vec2>& aPolyLinePts, std::vector<int>& aCornersOut);
    // Triangulates into the instance's own corner list, Corners(), valid until
    // the next call: no allocation once the buffers have grown.
    bool Triangulate(const std::vector<Vec2>& aPolyLinePts);
    const std::vector<int>& Corners() const { return m_Corners; }

    // How the ear tests of the last call were answered (for tests and tuning).
    struct Stats {
        int earTests = 0;    // convex corners with other points left
        int wideEars = 0;    // of those, whose widened box reached every bucket
        int pointTests = 0;  // inside-triangle evaluations (lanes)
    };
    const Stats& LastStats() const { return m_Stats; }

private:
    static constexpr int BLOCK = 4;

    void Prepare(const std::vector<Vec2>& pts);
    void UpdateCorner(int k);
    float Length2(int from, int to) const;
    bool Blocked(int a, int b, int c);
    bool BlockedByAny(int a, int b, int c);
    int BucketOf(float x) const;

    bool m_UseBuckets = true;  // false: the reference's scans (non-finite or extreme outlines)
    double m_Span = 0;         // largest coordinate range of the outline
    int m_Buckets = 1;
    float m_MinXF = 0, m_BucketsPerXF = 0, m_LastBucketF = 0;
    float m_SpanF = 0, m_HalfBucketWidth = 0, m_FatWidening = 0;
    Stats m_Stats;

    // By walk position (the outline's order, reversed when it runs clockwise).
    std::vector<float> m_X, m_Y;
    std::vector<int> m_Outline;       // index in the outline
    std::vector<int> m_Next, m_Prev;  // the remaining polygon
    std::vector<int> m_Convex;        // passes the reference's corner test
    std::vector<float> m_Length2;     // squared length of the edge to the next corner
    std::vector<int> m_Bucket;
    std::vector<int> m_SlotOf;

    // The points by bucket of x: bucket b holds the slots m_BucketStart[b] ..
    // m_BucketStart[b + 1]; clipped corners are NaN.
    std::vector<float> m_SlotX, m_SlotY;
    std::vector<int> m_BucketStart;
    int m_Slots = 0;

    std::vector<int> m_Corners;
};

} // namespace pb
