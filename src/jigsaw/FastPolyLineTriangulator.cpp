#include "jigsaw/FastPolyLineTriangulator.h"

#include <algorithm>
#include <cstring>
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
// The kept cross product of a corner is off its exact value by at most
// 3e(|t1| + |t2|), and lowering it by this rounds once more.
constexpr float CROSS_ROUNDING = 8.0f / 16777216.0f;
// INSIDE_SLACK for the test whether an ear is fat, in floats: their relative
// rounding there is far below INSIDE_SLACK's factor of two.
constexpr float FAT_SLACK = static_cast<float>(INSIDE_SLACK);
// Points per bucket of x.
constexpr int POINTS_PER_BUCKET = 1;

constexpr float NOT_A_POINT = std::numeric_limits<float>::quiet_NaN();

// Four lanes of single-precision arithmetic, each rounded as the scalar one
// (the vector extension of GCC and clang, our compilers on every target).
typedef float Floats __attribute__((vector_size(16)));
typedef int Ints __attribute__((vector_size(16)));
Floats Load(const float* p) {
    Floats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
bool Any(Ints mask) {
    uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

int RoundUp(int i, int block) { return (i + block - 1) / block * block; }

float RoundDown(double v) {
    const float f = static_cast<float>(v);
    return static_cast<double>(f) > v ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}
float RoundUp(double v) {
    const float f = static_cast<float>(v);
    return static_cast<double>(f) < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

} // namespace

int FastPolyLineTriangulator::BucketOf(float x) const {
    float t = (x - m_MinXF) * m_BucketsPerXF;
    t = t > 0.0f ? t : 0.0f;  // NaN too
    t = t < m_LastBucketF ? t : m_LastBucketF;
    return static_cast<int>(t);
}

void FastPolyLineTriangulator::UpdateCorner(int k) {
    const int p = m_Prev[k], q = m_Next[k];
    m_Convex[k] = !(PolyLineTriangulator::EPSILON >
                    PolyLineTriangulator::CornerCross(m_X[p], m_Y[p], m_X[k], m_Y[k], m_X[q], m_Y[q]));
}

float FastPolyLineTriangulator::Length2(int from, int to) const {
    const float dx = m_X[to] - m_X[from], dy = m_Y[to] - m_Y[from];
    return dx * dx + dy * dy;
}

void FastPolyLineTriangulator::Prepare(const std::vector<Vec2>& pts) {
    const int n = static_cast<int>(pts.size());
    m_Stats = Stats{};
    m_X.resize(n);
    m_Y.resize(n);
    m_Outline.resize(n);
    m_Next.resize(n);
    m_Prev.resize(n);
    m_Convex.resize(n);
    m_Length2.resize(n);

    // The same orientation decision as the reference: walk counter-clockwise.
    const bool ccw = 0.0f < PolyLineTriangulator::PolyLineArea(pts);
    const Vec2* in = pts.data();
    if (ccw) {
        for (int k = 0; k < n; ++k) {
            m_X[k] = in[k].x;
            m_Y[k] = in[k].y;
            m_Outline[k] = k;
        }
    } else {
        for (int k = 0; k < n; ++k) {
            m_X[k] = in[n - 1 - k].x;
            m_Y[k] = in[n - 1 - k].y;
            m_Outline[k] = n - 1 - k;
        }
    }
    float minX = m_X[0], maxX = minX, minY = m_Y[0], maxY = minY;
    int nonFinite = 0;
    for (int k = 0; k < n; ++k) {
        const float x = m_X[k], y = m_Y[k];
        minX = x < minX ? x : minX;
        maxX = x > maxX ? x : maxX;
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
        nonFinite |= static_cast<int>(!(std::fabs(x) <= std::numeric_limits<float>::max())) |
                     static_cast<int>(!(std::fabs(y) <= std::numeric_limits<float>::max()));
        m_Next[k] = k + 1;
        m_Prev[k] = k - 1;
    }
    m_Next[n - 1] = 0;
    m_Prev[0] = n - 1;
    for (int k = 0; k + 1 < n; ++k) m_Length2[k] = Length2(k, k + 1);
    m_Length2[n - 1] = Length2(n - 1, 0);

    // Buckets only for outlines whose products stay clear of overflow and underflow.
    const double spanX = static_cast<double>(maxX) - minX, spanY = static_cast<double>(maxY) - minY;
    m_Span = std::max(spanX, spanY);
    m_UseBuckets = !nonFinite && m_Span >= 1e-12 && m_Span <= 1e12;
    m_Buckets = std::max(1, n / POINTS_PER_BUCKET);
    m_MinXF = minX;
    m_BucketsPerXF = spanX > 0 ? static_cast<float>(m_Buckets / spanX) : 0.0f;
    m_LastBucketF = static_cast<float>(m_Buckets - 1);
    // Fat ears are those widened by at most half a bucket's width; their box
    // is widened by that plus the rounding of coordinates as large as the
    // outline's. Rounded so that the fat test only errs towards "not fat".
    m_SpanF = RoundUp(m_Span);
    m_HalfBucketWidth =
        m_UseBuckets && m_Buckets > 1 ? static_cast<float>(0.5 * spanX / m_Buckets) * (1.0f - 1e-6f) : 0.0f;
    const float largest =
        std::max(std::max(std::fabs(minX), std::fabs(maxX)), std::max(std::fabs(minY), std::fabs(maxY)));
    m_FatWidening = RoundUp(static_cast<double>(m_HalfBucketWidth) + largest * (4.0 / 16777216.0));

    // Every corner; those between the ends in one pass that vectorises.
    UpdateCorner(0);
    for (int k = 1; k + 1 < n; ++k) {
        m_Convex[k] = !(PolyLineTriangulator::EPSILON > PolyLineTriangulator::CornerCross(m_X[k - 1], m_Y[k - 1], m_X[k],
                                                                                       m_Y[k], m_X[k + 1], m_Y[k + 1]));
    }
    UpdateCorner(n - 1);
    if (!m_UseBuckets) return;

    // Counting sort of the points by bucket.
    m_Bucket.resize(n);
    m_BucketStart.assign(m_Buckets + 1, 0);
    for (int k = 0; k < n; ++k) m_Bucket[k] = BucketOf(m_X[k]);
    for (int k = 0; k < n; ++k) ++m_BucketStart[m_Bucket[k] + 1];
    for (int b = 0; b < m_Buckets; ++b) m_BucketStart[b + 1] += m_BucketStart[b];
    m_Slots = n;
    const int padded = RoundUp(n, BLOCK);
    m_SlotX.assign(padded, NOT_A_POINT);
    m_SlotY.assign(padded, 0.0f);
    m_SlotOf.resize(n);
    for (int k = 0; k < n; ++k) {
        const int s = m_BucketStart[m_Bucket[k]]++;
        m_SlotX[s] = m_X[k];
        m_SlotY[s] = m_Y[k];
        m_SlotOf[k] = s;
    }
    // The fill moved every start to the next bucket's.
    for (int b = m_Buckets; b > 0; --b) m_BucketStart[b] = m_BucketStart[b - 1];
    m_BucketStart[0] = 0;
}

bool FastPolyLineTriangulator::BlockedByAny(int a, int b, int c) {
    const PolyLineTriangulator::InsideTest inside(m_X[a], m_Y[a], m_X[b], m_Y[b], m_X[c], m_Y[c]);
    for (int k = m_Next[c]; k != a; k = m_Next[k]) {
        ++m_Stats.pointTests;
        if (inside(m_X[k], m_Y[k])) return true;
    }
    return false;
}

bool FastPolyLineTriangulator::Blocked(int a, int b, int c) {
    ++m_Stats.earTests;
    if (!m_UseBuckets) return BlockedByAny(a, b, c);
    const float Ax = m_X[a], Ay = m_Y[a], Bx = m_X[b], By = m_Y[b], Cx = m_X[c], Cy = m_Y[c];
    const float minX = std::min(std::min(Ax, Bx), Cx), maxX = std::max(std::max(Ax, Bx), Cx);
    const float minY = std::min(std::min(Ay, By), Cy), maxY = std::max(std::max(Ay, By), Cy);

    // The widened box, rounded outwards. Most ears are fat, which is tested in
    // floats without a division (the longest edge is at most
    // 2(|ab|^2 + |bc|^2), the cross product is lowered below its rounding); the
    // rest get their widening worked out, and those with no certain area
    // (slivers) are tested against every point.
    constexpr float INF = std::numeric_limits<float>::infinity();
    float xlo = -INF, xhi = INF, ylo = -INF, yhi = INF;
    const float t1 = (Bx - Ax) * (Cy - Ay), t2 = (By - Ay) * (Cx - Ax);
    const float twiceAreaF = (t1 - t2) - CROSS_ROUNDING * (std::fabs(t1) + std::fabs(t2));
    if (FAT_SLACK * m_SpanF * (2.0f * (m_Length2[a] + m_Length2[b])) <= twiceAreaF * m_HalfBucketWidth) {
        xlo = minX - m_FatWidening;
        xhi = maxX + m_FatWidening;
        ylo = minY - m_FatWidening;
        yhi = maxY + m_FatWidening;
    } else {
        const double twiceArea = static_cast<double>(t1 - t2) -
                                 static_cast<double>(CROSS_ROUNDING) * (std::fabs(t1) + std::fabs(t2));
        if (twiceArea > 0.0) {
            const double abx = static_cast<double>(Bx) - Ax, aby = static_cast<double>(By) - Ay;
            const double acx = static_cast<double>(Cx) - Ax, acy = static_cast<double>(Cy) - Ay;
            const double bcx = static_cast<double>(Cx) - Bx, bcy = static_cast<double>(Cy) - By;
            const double longest2 =
                std::max(std::max(abx * abx + aby * aby, acx * acx + acy * acy), bcx * bcx + bcy * bcy);
            const double widening = INSIDE_SLACK * m_Span * longest2 / twiceArea;
            xlo = RoundDown(minX - widening);
            xhi = RoundUp(maxX + widening);
            ylo = RoundDown(minY - widening);
            yhi = RoundUp(maxY + widening);
        }
    }
    // Whole blocks around the buckets of the box's x range: testing more
    // points never changes the answer.
    const int begin = m_BucketStart[BucketOf(xlo)] / BLOCK * BLOCK;
    const int end = RoundUp(m_BucketStart[BucketOf(xhi) + 1], BLOCK);
    m_Stats.pointTests += end - begin;
    m_Stats.wideEars += begin == 0 && end >= m_Slots;

    // Hide the ear's own corners, test, and put them back. Each block is
    // tested against the box first, and only when a point lies in it against
    // the triangle.
    const int sa = m_SlotOf[a], sb = m_SlotOf[b], sc = m_SlotOf[c];
    m_SlotX[sa] = NOT_A_POINT;
    m_SlotX[sb] = NOT_A_POINT;
    m_SlotX[sc] = NOT_A_POINT;
    const PolyLineTriangulator::InsideTest inside(Ax, Ay, Bx, By, Cx, Cy);
    const Floats zero = {};
    const Floats boxXlo = zero + xlo, boxXhi = zero + xhi, boxYlo = zero + ylo, boxYhi = zero + yhi;
    const float* xs = m_SlotX.data();
    const float* ys = m_SlotY.data();
    bool blocked = false;
    for (int i = begin; i < end; i += BLOCK) {
        const Floats x = Load(xs + i), y = Load(ys + i);
        if (Any((x >= boxXlo) & (x <= boxXhi) & (y >= boxYlo) & (y <= boxYhi)) && Any(inside.Test(x, y))) {
            blocked = true;
            break;
        }
    }
    m_SlotX[sa] = Ax;
    m_SlotX[sb] = Bx;
    m_SlotX[sc] = Cx;
    return blocked;
}

bool FastPolyLineTriangulator::TriangulateToCorners(const std::vector<Vec2>& aPolyLinePts,
                                                    std::vector<int>& aCornersOut) {
    const int n = static_cast<int>(aPolyLinePts.size());
    if (n < 3) return false;
    Prepare(aPolyLinePts);

    // Room for every triangle; trimmed to those found.
    const size_t first = aCornersOut.size();
    aCornersOut.resize(first + 3 * static_cast<size_t>(n - 2));
    int* out = aCornersOut.data() + first;

    int nv = n;
    int count = 2 * nv;  // attempts left, as in the reference
    int m = 0;           // the reference's first corner is at walk position 0
    bool complete = true;
    while (nv > 2) {
        // Corners that fail the convexity test only cost an attempt each.
        while (!m_Convex[m] && count > 0) {
            m = m_Next[m];
            --count;
        }
        if (0 >= (count--)) {
            complete = false;
            break;
        }
        const int a = m_Prev[m], c = m_Next[m];
        if (nv == 3 || !Blocked(a, m, c)) {
            out[0] = m_Outline[a];
            out[1] = m_Outline[m];
            out[2] = m_Outline[c];
            out += 3;
            m_Next[a] = c;
            m_Prev[c] = a;
            m_Length2[a] = Length2(a, c);
            --nv;
            count = 2 * nv;
            // A clipped corner stays in its slot as a NaN, which no test accepts.
            if (m_UseBuckets) m_SlotX[m_SlotOf[m]] = NOT_A_POINT;
            UpdateCorner(a);
            UpdateCorner(c);
            // After an ear the reference's walk resumes one corner past its far end.
            m = m_Next[c];
        } else {
            m = c;
        }
    }
    aCornersOut.resize(static_cast<size_t>(out - aCornersOut.data()));
    return complete;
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
