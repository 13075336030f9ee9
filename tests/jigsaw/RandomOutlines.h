#pragma once
// Randomised outlines for comparing the two triangulators. Jigsaw outlines:
// pieces of random grids and pictures, with random edge kinds, turned by a
// quarter-turn multiple (coordinates stay exact) or by any angle (they round),
// walked either way round and from any start point. Other polygons: star
// shapes, points on a small lattice (collinear and repeated points), and
// random points (self-crossing).
#include "jigsaw/PuzzleElement.h"
#include "jigsaw/PuzzleGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace pb::test {

class RandomOutlines {
public:
    explicit RandomOutlines(uint64_t seed) : m_Rng(seed) {}

    // The next outline, written into out.
    void Next(std::vector<Vec2>& out) {
        const int cols = Int(2, 35), rows = Int(2, 35);
        const int W = Int(32, 4096), H = Int(32, 4096);
        const int c = Int(0, cols - 1), r = Int(0, rows - 1);
        PuzzleElement e(r == 0 ? 0 : Int(1, 2), c == 0 ? 0 : Int(1, 2), r == rows - 1 ? 0 : Int(1, 2),
                        c == cols - 1 ? 0 : Int(1, 2), nullptr);
        e.m_iIndexX = c;
        e.m_iIndexY = rows - 1 - r;
        const Vec2 unit(1.0f / static_cast<float>(cols), 1.0f / static_cast<float>(rows));
        PuzzleGeometry::CreateOutlineForPiece(e, unit, W, H);
        PuzzleGeometry::GenerateTextureRectFromOutline(e, W, H);
        // Mostly pixel space, as the game triangulates; sometimes unit space.
        out = Int(0, 7) == 0 ? e.aUnitPts : e.aPtsInSpriteTextureSpace;

        switch (Int(0, 3)) {
            case 0: break;
            case 1: QuarterTurns(out, Int(1, 3)); break;
            default: Rotate(out, std::uniform_real_distribution<float>(0.0f, 6.2831853f)(m_Rng)); break;
        }
        if (Int(0, 1)) std::reverse(out.begin(), out.end());
        std::rotate(out.begin(), out.begin() + Int(0, static_cast<int>(out.size()) - 1), out.end());
    }

    // The next polygon that is not a jigsaw outline.
    void NextPolygon(std::vector<Vec2>& out) {
        const int n = Int(3, 200);
        out.resize(static_cast<size_t>(n));
        const float scale = std::uniform_real_distribution<float>(0.01f, 5000.0f)(m_Rng);
        const Vec2 origin(Real(-3000, 3000), Real(-3000, 3000));
        switch (Int(0, 2)) {
            case 0:  // star-shaped, simple
                for (int i = 0; i < n; ++i) {
                    const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
                    const float r = scale * Real(0.2f, 1.0f);
                    out[i] = origin + Vec2(r * std::cos(angle), r * std::sin(angle));
                }
                break;
            case 1:  // a 6 x 6 lattice
                for (Vec2& p : out) p = origin + Vec2(static_cast<float>(Int(0, 5)), static_cast<float>(Int(0, 5))) * scale;
                break;
            default:
                for (Vec2& p : out) p = origin + Vec2(Real(0, scale), Real(0, scale));
                break;
        }
        if (Int(0, 1)) std::reverse(out.begin(), out.end());
    }

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_Rng); }
    float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_Rng); }

private:
    static void QuarterTurns(std::vector<Vec2>& pts, int turns) {
        for (Vec2& p : pts)
            for (int t = 0; t < turns; ++t) p = Vec2(-p.y, p.x);
    }
    void Rotate(std::vector<Vec2>& pts, float angle) {
        // About a random point near the piece, so coordinates of all sizes occur.
        const Vec2 centre = pts[static_cast<size_t>(Int(0, static_cast<int>(pts.size()) - 1))];
        const float cs = std::cos(angle), sn = std::sin(angle);
        for (Vec2& p : pts) {
            const Vec2 d = p - centre;
            p = Vec2(centre.x + d.x * cs - d.y * sn, centre.y + d.x * sn + d.y * cs);
        }
    }

    std::mt19937_64 m_Rng;
};

} // namespace pb::test
