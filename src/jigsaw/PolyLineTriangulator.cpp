/*
 * Triangulates a simple polygon by ear clipping: the corners are walked in counter-clockwise
 * order, and Snip decides whether each can be cut off. Results are appended to the output, and a
 * failed run leaves the triangles found so far.
 */
#include "jigsaw/PolyLineTriangulator.h"

namespace pb {

// Sums cross products over the edges, starting with the closing one; the sign is positive for a
// counter-clockwise outline.
float PolyLineTriangulator::PolyLineArea(const std::vector<Vec2>& aPolyLinePts) {
    const int n = static_cast<int>(aPolyLinePts.size());
    float A = 0.0f;
    for (int p = n - 1, q = 0; q < n; p = q++)
        A += aPolyLinePts[p].x * aPolyLinePts[q].y - aPolyLinePts[q].x * aPolyLinePts[p].y;
    return A * 0.5f;
}

// u, v and w are positions in V, not point indices; only the n corners still in V are tested.
bool PolyLineTriangulator::Snip(const std::vector<Vec2>& aPolyLinePts, int u, int v, int w, int n,
                                const std::vector<int>& V) {
    const float Ax = aPolyLinePts[V[u]].x, Ay = aPolyLinePts[V[u]].y;
    const float Bx = aPolyLinePts[V[v]].x, By = aPolyLinePts[V[v]].y;
    const float Cx = aPolyLinePts[V[w]].x, Cy = aPolyLinePts[V[w]].y;
    if (EPSILON > CornerCross(Ax, Ay, Bx, By, Cx, Cy)) return false;
    for (int p = 0; p < n; ++p) {
        if (p == u || p == v || p == w) continue;
        const Vec2 P = aPolyLinePts[V[p]];
        if (InsideTriangle(Ax, Ay, Bx, By, Cx, Cy, P.x, P.y)) return false;
    }
    return true;
}

bool PolyLineTriangulator::TriangulateToCorners(const std::vector<Vec2>& aPolyLinePts,
                                                std::vector<int>& aCornersOut) {
    const int n = static_cast<int>(aPolyLinePts.size());
    if (n < 3) return false;

    // Walk the polygon counter-clockwise whatever its winding.
    std::vector<int> V(n);
    if (0.0f < PolyLineArea(aPolyLinePts))
        for (int i = 0; i < n; ++i) V[i] = i;
    else
        for (int i = 0; i < n; ++i) V[i] = (n - 1) - i;

    int nv = n;
    // Two full rounds without an ear end the walk; each cut resets the count for the smaller
    // polygon.
    int count = 2 * nv;  // attempts left before the polygon is declared not simple
    for (int v = nv - 1; nv > 2;) {
        if (0 >= (count--)) return false;
        int u = v;
        if (nv <= u) u = 0;
        v = u + 1;
        if (nv <= v) v = 0;
        int w = v + 1;
        if (nv <= w) w = 0;
        if (Snip(aPolyLinePts, u, v, w, nv, V)) {
            aCornersOut.push_back(V[u]);
            aCornersOut.push_back(V[v]);
            aCornersOut.push_back(V[w]);
            // Closes the gap at v, so the former w now sits there and becomes the next u.
            for (int s = v, t = v + 1; t < nv; ++s, ++t) V[s] = V[t];
            --nv;
            count = 2 * nv;
        }
    }
    return true;
}

bool PolyLineTriangulator::TriangulatePolyLine(const std::vector<Vec2>& aPolyLinePts, std::vector<Vec2>& aTrisOut) {
    std::vector<int> corners;
    const bool complete = TriangulateToCorners(aPolyLinePts, corners);
    for (int i : corners) aTrisOut.push_back(aPolyLinePts[i]);
    return complete;
}

} // namespace pb
