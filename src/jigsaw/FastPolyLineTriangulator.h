#pragma once
#include "platform/math/Vec.h"

#include <cstdint>
#include <vector>

namespace pb {

// Ear clipping that yields exactly the triangles of PolyLineTriangulator, in
// the same order, without its quadratic scans. The walk over the corners is
// the reference's, on a linked list (removing an ear is O(1)), and whether a
// corner is an ear is decided by the same single-precision tests; only the set
// of points tested differs. Instead of every remaining point:
// - only points in the grid cells covering the ear's bounding box, widened by
//   a bound on how far outside a triangle the single-precision inside test can
//   still answer "inside" (skipped points are ones the reference rejects);
// - of those, for ears that are not slivers, only corners that are not
//   strictly convex: an ear of a simple polygon that holds any vertex also
//   holds one that is not convex. For slivers the widened box reaches far
//   past the triangle, where that argument does not hold, so all points in it
//   are tested.
// The first rule holds for any outline with finite coordinates (others take
// the reference's full scans); the second for simple polygons such as the
// jigsaw outlines, where the randomised comparison with the reference checks it.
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
        int earTests = 0;     // corners that passed the convexity test with other points left
        int sliverEars = 0;   // of those, tested against every point near them
        int pointTests = 0;   // inside-triangle evaluations
    };
    const Stats& LastStats() const { return m_Stats; }

private:
    struct Entry {
        float x, y;
        int k;  // walk position
    };
    void Prepare(const std::vector<Vec2>& pts);
    // Whether any remaining point other than a, b, c passes the inside test of
    // the convex corner (a, b, c).
    bool Blocked(int a, int b, int c);
    bool BlockedByAny(int a, int c);
    int CellX(double x) const;
    int CellY(double y) const;
    bool IsCandidate(int k) const;
    void Reclassify(int k);
    void MoveEntry(int from, int to);
    void SwapEntries(int i, int j);
    void RemoveFromGrid(int k);

    int m_N = 0;
    bool m_UseGrid = true;  // false for non-finite outlines
    double m_Span = 0;      // largest coordinate range of the outline
    Stats m_Stats;
    std::vector<float> m_X, m_Y;      // by walk position
    std::vector<int> m_Outline;       // walk position -> index in the outline
    std::vector<int> m_Next, m_Prev;  // the remaining polygon

    // Uniform grid over the outline's bounding box. Cell c holds the remaining
    // points m_Entries[m_CellStart[c] .. m_CellEnd[c]), the candidates (corners
    // not strictly convex) first, up to m_CellCandidatesEnd[c].
    int m_Grid = 1;
    double m_GridMinX = 0, m_GridMinY = 0, m_CellsPerX = 0, m_CellsPerY = 0;
    std::vector<int> m_CellStart, m_CellCandidatesEnd, m_CellEnd;
    std::vector<Entry> m_Entries;
    std::vector<int> m_EntryOf;      // walk position -> index in m_Entries
    std::vector<int> m_CellOf;       // walk position -> cell
    std::vector<uint8_t> m_IsCandidate;  // by walk position

    std::vector<int> m_Corners;
};

} // namespace pb
