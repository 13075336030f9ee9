#pragma once
#include "platform/math/Vec.h"

#include <vector>

namespace pb {

// Ear clipping of a simple polygon in single precision: the contour
// triangulator with area, inside-triangle and snip tests. O(n^2) per ear
// search; this is the definition of which triangles a piece gets, in which
// order. The game uses FastPolyLineTriangulator, which must agree with it
// exactly.
class PolyLineTriangulator {
public:
    static constexpr float EPSILON = 1e-10f;

    // Appends the triangles of aPolyLinePts to aTrisOut, three points each,
    // counter-clockwise. False when fewer than three points or when the attempt
    // budget ran out; the triangles found until then stay appended.
    static bool TriangulatePolyLine(const std::vector<Vec2>& aPolyLinePts, std::vector<Vec2>& aTrisOut);
    // The same walk, appending the indices into aPolyLinePts of each corner.
    static bool TriangulateToCorners(const std::vector<Vec2>& aPolyLinePts, std::vector<int>& aCornersOut);

    // Whether the corner at position v of the remaining polygon (positions
    // u, v, w of the n entries of V) is an ear.
    static bool Snip(const std::vector<Vec2>& aPolyLinePts, int u, int v, int w, int n, const std::vector<int>& V);
    // Points on an edge or a corner count as inside.
    static bool InsideTriangle(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Px, float Py) {
        return InsideTest(Ax, Ay, Bx, By, Cx, Cy)(Px, Py);
    }
    // InsideTriangle's arithmetic with the triangle's edges formed once, for
    // testing many points. Test also takes vectors of points (lanes are
    // rounded alike), giving a mask per lane.
    struct InsideTest {
        float Ax, Ay, Bx, By, Cx, Cy;
        float ax, ay, bx, by, cx, cy;
        InsideTest(float Ax_, float Ay_, float Bx_, float By_, float Cx_, float Cy_)
            : Ax(Ax_), Ay(Ay_), Bx(Bx_), By(By_), Cx(Cx_), Cy(Cy_),
              ax(Cx_ - Bx_), ay(Cy_ - By_), bx(Ax_ - Cx_), by(Ay_ - Cy_), cx(Bx_ - Ax_), cy(By_ - Ay_) {}
        template <class T>
        auto Test(T Px, T Py) const {
            const T apx = Px - Ax, apy = Py - Ay;
            const T bpx = Px - Bx, bpy = Py - By;
            const T cpx = Px - Cx, cpy = Py - Cy;
            const T aCROSSbp = ax * bpy - ay * bpx;
            const T cCROSSap = cx * apy - cy * apx;
            const T bCROSScp = bx * cpy - by * cpx;
            return (aCROSSbp >= 0.0f) & (bCROSScp >= 0.0f) & (cCROSSap >= 0.0f);
        }
        bool operator()(float Px, float Py) const { return Test(Px, Py) != 0; }
    };
    // The ear's own corner test: twice the signed area of A, B, C.
    static float CornerCross(float Ax, float Ay, float Bx, float By, float Cx, float Cy) {
        return ((Bx - Ax) * (Cy - Ay)) - ((By - Ay) * (Cx - Ax));
    }
    // Signed area, positive for a counter-clockwise polygon (y up).
    static float PolyLineArea(const std::vector<Vec2>& aPolyLinePts);
};

} // namespace pb
