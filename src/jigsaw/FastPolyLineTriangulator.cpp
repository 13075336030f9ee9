#include "jigsaw/FastPolyLineTriangulator.h"

#include "jigsaw/PolyLineTriangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pb {
namespace {

// How far outside an ear the single-precision inside test can answer "inside".
// With e the unit roundoff (2^-24), each cross product a*d - b*c of the test
// is formed from rounded differences with three roundings per product, so it
// can come out >= 0 only when the exact value is at least -3e(|ad| + |bc|)
// (to first order). Every difference lies within the outline's span S, so a
// point passes only within sqrt(2)*3e*S outside each edge line. The three
// lines so moved outward meet at most that distance over sin(theta / 2)
// beyond a corner of angle theta, and sin(theta) >= 2*area / L^2 (L: the
// longest edge), so every point that can pass lies in the ear's bounding box
// widened by 2*sqrt(2)*3e * S * L^2 / (2*area). Twice that is used.
constexpr double INSIDE_SLACK = 16.0 / 16777216.0;
// Ears whose widening exceeds this fraction of the span are slivers: every
// point near them is tested, convex or not.
constexpr double SLIVER_WIDENING = 1e-4;
// A corner is strictly convex when the sine of its turn exceeds this; flat and
// nearly flat corners stay candidates.
constexpr double FLAT_SINE = 1e-5;
// Grid cells per outline point (the points lie along the outline, so most
// cells hold none).
constexpr double CELLS_PER_POINT = 0.5;

} // namespace

int FastPolyLineTriangulator::CellX(double x) const {
    const double t = (x - m_GridMinX) * m_CellsPerX;
    if (!(t >= 1.0)) return 0;  // NaN too
    if (t >= m_Grid) return m_Grid - 1;
    return static_cast<int>(t);
}

int FastPolyLineTriangulator::CellY(double y) const {
    const double t = (y - m_GridMinY) * m_CellsPerY;
    if (!(t >= 1.0)) return 0;
    if (t >= m_Grid) return m_Grid - 1;
    return static_cast<int>(t);
}

bool FastPolyLineTriangulator::IsCandidate(int k) const {
    const int p = m_Prev[k], q = m_Next[k];
    const double e1x = static_cast<double>(m_X[k]) - m_X[p], e1y = static_cast<double>(m_Y[k]) - m_Y[p];
    const double e2x = static_cast<double>(m_X[q]) - m_X[k], e2y = static_cast<double>(m_Y[q]) - m_Y[k];
    const double turn = e1x * e2y - e1y * e2x;
    return !(turn > 0.0 &&
             turn * turn > FLAT_SINE * FLAT_SINE * (e1x * e1x + e1y * e1y) * (e2x * e2x + e2y * e2y));
}

void FastPolyLineTriangulator::Prepare(const std::vector<Vec2>& pts) {
    const int n = static_cast<int>(pts.size());
    m_N = n;
    m_Stats = Stats{};
    m_X.resize(n);
    m_Y.resize(n);
    m_Outline.resize(n);
    m_Next.resize(n);
    m_Prev.resize(n);

    // The same orientation decision as the reference: walk counter-clockwise.
    const bool ccw = 0.0f < PolyLineTriangulator::PolyLineArea(pts);
    float minX = std::numeric_limits<float>::max(), maxX = -minX, minY = minX, maxY = -minX;
    bool finite = true;
    for (int k = 0; k < n; ++k) {
        const int i = ccw ? k : n - 1 - k;
        m_Outline[k] = i;
        const float x = pts[i].x, y = pts[i].y;
        m_X[k] = x;
        m_Y[k] = y;
        finite = finite && std::isfinite(x) && std::isfinite(y);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        m_Next[k] = k + 1;
        m_Prev[k] = k - 1;
    }
    m_Next[n - 1] = 0;
    m_Prev[0] = n - 1;
    m_UseGrid = finite;
    if (!m_UseGrid) return;

    const double spanX = static_cast<double>(maxX) - minX, spanY = static_cast<double>(maxY) - minY;
    m_Span = std::max(spanX, spanY);
    m_Grid = std::max(1, static_cast<int>(std::sqrt(n * CELLS_PER_POINT)));
    m_GridMinX = minX;
    m_GridMinY = minY;
    m_CellsPerX = spanX > 0 ? m_Grid / spanX : 0.0;
    m_CellsPerY = spanY > 0 ? m_Grid / spanY : 0.0;

    // Counting sort of the points into their cells, candidates first in each.
    const int cells = m_Grid * m_Grid;
    m_CellStart.assign(cells + 1, 0);
    m_CellCandidatesEnd.assign(cells, 0);
    m_CellOf.resize(n);
    m_EntryOf.resize(n);
    m_Entries.resize(n);
    m_IsCandidate.resize(n);
    for (int k = 0; k < n; ++k) {
        const int cell = CellY(m_Y[k]) * m_Grid + CellX(m_X[k]);
        m_CellOf[k] = cell;
        ++m_CellStart[cell + 1];
        m_IsCandidate[k] = IsCandidate(k) ? 1 : 0;
        m_CellCandidatesEnd[cell] += m_IsCandidate[k];
    }
    for (int c = 0; c < cells; ++c) m_CellStart[c + 1] += m_CellStart[c];
    // m_CellEnd serves as the fill position of the candidates, m_CellCandidatesEnd of the others.
    m_CellEnd.resize(cells);
    for (int c = 0; c < cells; ++c) {
        m_CellEnd[c] = m_CellStart[c];
        m_CellCandidatesEnd[c] += m_CellStart[c];
    }
    for (int k = 0; k < n; ++k) {
        const int cell = m_CellOf[k];
        const int i = m_IsCandidate[k] ? m_CellEnd[cell]++ : m_CellCandidatesEnd[cell]++;
        m_Entries[i] = Entry{m_X[k], m_Y[k], k};
        m_EntryOf[k] = i;
    }
    for (int c = 0; c < cells; ++c) {
        m_CellCandidatesEnd[c] = m_CellEnd[c];
        m_CellEnd[c] = m_CellStart[c + 1];
    }
}

void FastPolyLineTriangulator::MoveEntry(int from, int to) {
    m_Entries[to] = m_Entries[from];
    m_EntryOf[m_Entries[to].k] = to;
}

void FastPolyLineTriangulator::SwapEntries(int i, int j) {
    std::swap(m_Entries[i], m_Entries[j]);
    m_EntryOf[m_Entries[i].k] = i;
    m_EntryOf[m_Entries[j].k] = j;
}

void FastPolyLineTriangulator::RemoveFromGrid(int k) {
    const int cell = m_CellOf[k];
    int hole = m_EntryOf[k];
    if (m_IsCandidate[k]) {  // close the gap among the candidates, then among the others
        const int lastCandidate = --m_CellCandidatesEnd[cell];
        if (hole != lastCandidate) MoveEntry(lastCandidate, hole);
        hole = lastCandidate;
    }
    const int last = --m_CellEnd[cell];
    if (hole != last) MoveEntry(last, hole);
}

void FastPolyLineTriangulator::Reclassify(int k) {
    const bool candidate = IsCandidate(k);
    if (candidate == static_cast<bool>(m_IsCandidate[k])) return;
    m_IsCandidate[k] = candidate ? 1 : 0;
    const int cell = m_CellOf[k];
    if (candidate)
        SwapEntries(m_EntryOf[k], m_CellCandidatesEnd[cell]++);
    else
        SwapEntries(m_EntryOf[k], --m_CellCandidatesEnd[cell]);
}

bool FastPolyLineTriangulator::BlockedByAny(int a, int c) {
    const float Ax = m_X[a], Ay = m_Y[a], Bx = m_X[m_Next[a]], By = m_Y[m_Next[a]], Cx = m_X[c], Cy = m_Y[c];
    for (int k = m_Next[c]; k != a; k = m_Next[k]) {
        ++m_Stats.pointTests;
        if (PolyLineTriangulator::InsideTriangle(Ax, Ay, Bx, By, Cx, Cy, m_X[k], m_Y[k])) return true;
    }
    return false;
}

bool FastPolyLineTriangulator::Blocked(int a, int b, int c) {
    ++m_Stats.earTests;
    if (!m_UseGrid) return BlockedByAny(a, c);
    const float Ax = m_X[a], Ay = m_Y[a], Bx = m_X[b], By = m_Y[b], Cx = m_X[c], Cy = m_Y[c];

    const double abx = static_cast<double>(Bx) - Ax, aby = static_cast<double>(By) - Ay;
    const double acx = static_cast<double>(Cx) - Ax, acy = static_cast<double>(Cy) - Ay;
    const double bcx = static_cast<double>(Cx) - Bx, bcy = static_cast<double>(Cy) - By;
    const double twiceArea = abx * acy - aby * acx;
    const double longest2 = std::max(std::max(abx * abx + aby * aby, acx * acx + acy * acy), bcx * bcx + bcy * bcy);
    int x0 = 0, x1 = m_Grid - 1, y0 = 0, y1 = m_Grid - 1;
    bool sliver = true;
    if (twiceArea > 0.0) {  // rounding can leave a corner that passed the test with none
        const double widening = INSIDE_SLACK * m_Span * longest2 / twiceArea;
        sliver = !(widening <= SLIVER_WIDENING * m_Span);
        x0 = CellX(std::min(std::min(Ax, Bx), Cx) - widening);
        x1 = CellX(std::max(std::max(Ax, Bx), Cx) + widening);
        y0 = CellY(std::min(std::min(Ay, By), Cy) - widening);
        y1 = CellY(std::max(std::max(Ay, By), Cy) + widening);
    }
    m_Stats.sliverEars += sliver;

    for (int gy = y0; gy <= y1; ++gy) {
        for (int cell = gy * m_Grid + x0, lastCell = gy * m_Grid + x1; cell <= lastCell; ++cell) {
            for (int i = m_CellStart[cell], e = sliver ? m_CellEnd[cell] : m_CellCandidatesEnd[cell]; i < e; ++i) {
                const Entry& p = m_Entries[i];
                if (p.k == a || p.k == b || p.k == c) continue;
                ++m_Stats.pointTests;
                if (PolyLineTriangulator::InsideTriangle(Ax, Ay, Bx, By, Cx, Cy, p.x, p.y)) return true;
            }
        }
    }
    return false;
}

bool FastPolyLineTriangulator::TriangulateToCorners(const std::vector<Vec2>& aPolyLinePts,
                                                    std::vector<int>& aCornersOut) {
    const int n = static_cast<int>(aPolyLinePts.size());
    if (n < 3) return false;
    Prepare(aPolyLinePts);

    int nv = n;
    int count = 2 * nv;  // attempts left, as in the reference
    int m = 0;           // the reference's first corner is at walk position 0
    while (nv > 2) {
        if (0 >= (count--)) return false;
        const int a = m_Prev[m], c = m_Next[m];
        const bool convex = !(PolyLineTriangulator::EPSILON >
                              PolyLineTriangulator::CornerCross(m_X[a], m_Y[a], m_X[m], m_Y[m], m_X[c], m_Y[c]));
        if (convex && (nv == 3 || !Blocked(a, m, c))) {
            aCornersOut.push_back(m_Outline[a]);
            aCornersOut.push_back(m_Outline[m]);
            aCornersOut.push_back(m_Outline[c]);
            m_Next[a] = c;
            m_Prev[c] = a;
            --nv;
            count = 2 * nv;
            if (m_UseGrid) {
                RemoveFromGrid(m);
                Reclassify(a);
                Reclassify(c);
            }
            // After an ear the reference's walk resumes one corner past its far end.
            m = m_Next[c];
        } else {
            m = c;
        }
    }
    return true;
}

bool FastPolyLineTriangulator::Triangulate(const std::vector<Vec2>& aPolyLinePts) {
    m_Corners.clear();
    return TriangulateToCorners(aPolyLinePts, m_Corners);
}

bool FastPolyLineTriangulator::TriangulatePolyLine(const std::vector<Vec2>& aPolyLinePts,
                                                   std::vector<Vec2>& aTrisOut) {
    const bool complete = Triangulate(aPolyLinePts);
    for (int i : m_Corners) aTrisOut.push_back(aPolyLinePts[i]);
    return complete;
}

} // namespace pb
