#pragma once
// Exact triangle coverage in fixed point (1/256 pixel): integer edge functions
// make neighbouring triangles agree on every pixel of their shared edge.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pb {

namespace raster_detail {

constexpr int64_t SUB = 256;

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
inline int64_t CeilDiv(int64_t a, int64_t b) {  // b > 0
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

struct Edge {
    int64_t ax, ay, dx, dy;
    int64_t bias;  // 1 when pixels exactly on the edge belong to this triangle
};

} // namespace raster_detail

template <class Span>
void RasterizeTriangles(std::span<const Vec2> points, std::span<const uint16_t> indices, int width, int height,
                        Span&& span) {
    using namespace raster_detail;
    auto fixed = [](float v) { return static_cast<int64_t>(std::llround(static_cast<double>(v) * SUB)); };
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        if (indices[t] >= points.size() || indices[t + 1] >= points.size() || indices[t + 2] >= points.size())
            continue;
        int64_t x[3], y[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = fixed(points[indices[t + k]].x);
            y[k] = fixed(points[indices[t + k]].y);
        }
        const int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        if (area == 0) continue;
        if (area < 0) {
            std::swap(x[1], x[2]);
            std::swap(y[1], y[2]);
        }
        Edge e[3];
        for (int k = 0; k < 3; ++k) {
            const int n = (k + 1) % 3;
            e[k] = {x[k], y[k], x[n] - x[k], y[n] - y[k], 0};
            // A shared edge runs the other way in the neighbour, so exactly one
            // of the two takes the pixels on it.
            e[k].bias = (e[k].dy > 0 || (e[k].dy == 0 && e[k].dx < 0)) ? 1 : 0;
        }
        const int64_t minY = std::min({y[0], y[1], y[2]}), maxY = std::max({y[0], y[1], y[2]});
        // Rows whose centre (j + 0.5) lies within [minY, maxY].
        const int j0 = static_cast<int>(std::max<int64_t>(0, CeilDiv(minY - SUB / 2, SUB)));
        const int j1 = static_cast<int>(std::min<int64_t>(height - 1, FloorDiv(maxY - SUB / 2, SUB)));
        for (int j = j0; j <= j1; ++j) {
            const int64_t yc = j * SUB + SUB / 2;
            int64_t lo = 0, hi = width - 1;
            for (const Edge& g : e) {
                // Inside when f0 + i * df > 0, for pixel centres i * SUB + SUB / 2.
                const int64_t f0 = g.dx * (yc - g.ay) - g.dy * (SUB / 2 - g.ax) + g.bias;
                const int64_t df = -g.dy * SUB;
                if (df > 0)
                    lo = std::max(lo, FloorDiv(-f0, df) + 1);
                else if (df < 0)
                    hi = std::min(hi, CeilDiv(f0, -df) - 1);
                else if (f0 <= 0)
                    hi = -1;
                if (lo > hi) break;
            }
            if (lo <= hi) span(j, static_cast<int>(lo), static_cast<int>(hi + 1));
        }
    }
}

} // namespace pb
