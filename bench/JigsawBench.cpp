// Jigsaw geometry: the fast triangulator against the reference on the largest
// outlines, a whole 35 x 35 puzzle, and the long check that both triangulators
// agree (it exits non-zero on the first disagreement).
#include "../tests/jigsaw/RandomOutlines.h"
#include "jigsaw/FastPolyLineTriangulator.h"
#include "jigsaw/PieceMesh.h"
#include "jigsaw/PolyLineTriangulator.h"
#include "jigsaw/PuzzleGeometry.h"
#include "platform/math/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pb {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Inner pieces (four nodules, 176 points) of different grids and pictures, as
// the game triangulates them.
std::vector<std::vector<Vec2>> InnerOutlines(int count) {
    std::vector<std::vector<Vec2>> outlines;
    for (int i = 0; outlines.size() < static_cast<size_t>(count); ++i) {
        const int cols = 3 + i % 33, rows = 3 + (i * 7) % 33;
        Random::Seed(static_cast<uint64_t>(i));
        std::vector<PuzzleElement> grid(static_cast<size_t>(cols * rows));
        PuzzleGeometry::GeneratePuzzlePieces(grid, cols, rows, 200, nullptr, 1024 + 16 * (i % 64), 768 + 8 * (i % 50));
        outlines.push_back(grid[static_cast<size_t>(cols + 1 + i % (cols - 2))].aPtsInSpriteTextureSpace);
    }
    return outlines;
}

// Both triangulators on the same outlines in the same run; the reported time
// is the fast one's, the counters give both and their ratio.
void BM_Triangulate176Points(benchmark::State& state) {
    const auto outlines = InnerOutlines(64);
    FastPolyLineTriangulator fast;
    std::vector<int> corners;
    corners.reserve(3 * 174);
    double refTime = 0, fastTime = 0;
    int64_t done = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (const auto& o : outlines) {
            corners.clear();
            benchmark::DoNotOptimize(PolyLineTriangulator::TriangulateToCorners(o, corners));
        }
        refTime += Seconds(t0);
        t0 = Clock::now();
        for (const auto& o : outlines) benchmark::DoNotOptimize(fast.Triangulate(o));
        const double f = Seconds(t0);
        fastTime += f;
        state.SetIterationTime(f / static_cast<double>(outlines.size()));
        done += static_cast<int64_t>(outlines.size());
    }
    state.counters["reference_us"] = 1e6 * refTime / static_cast<double>(done);
    state.counters["fast_us"] = 1e6 * fastTime / static_cast<double>(done);
    state.counters["speedup"] = refTime / fastTime;
}
// Each iteration runs both; a fixed count keeps the run to a few seconds.
BENCHMARK(BM_Triangulate176Points)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);

// Outlines, texture rectangles, pivots and piece meshes of a 35 x 35 puzzle of
// a 2048 x 1536 picture; the counter gives the reference triangulator's time
// for the triangles alone, measured before the timed loop.
void BM_Puzzle35x35(benchmark::State& state) {
    const int cols = 35, rows = 35;
    std::vector<PuzzleElement> grid(static_cast<size_t>(cols * rows));
    std::vector<PieceMesh> meshes(grid.size());
    FastPolyLineTriangulator fast;

    Random::Seed(0);
    PuzzleGeometry::GeneratePuzzlePieces(grid, cols, rows, 200, nullptr, 2048, 1536);
    double refTime = 1e9;
    std::vector<Vec2> tris;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = Clock::now();
        for (const PuzzleElement& e : grid) {
            tris.clear();
            benchmark::DoNotOptimize(PolyLineTriangulator::TriangulatePolyLine(e.aPtsInSpriteTextureSpace, tris));
        }
        refTime = std::min(refTime, Seconds(t0));
    }

    uint64_t seed = 0;
    for (auto _ : state) {
        Random::Seed(seed++ % 1000);
        PuzzleGeometry::GeneratePuzzlePieces(grid, cols, rows, 200, nullptr, 2048, 1536);
        for (size_t i = 0; i < grid.size(); ++i) benchmark::DoNotOptimize(meshes[i].Build(grid[i], fast));
    }
    state.counters["reference_triangulation_ms"] = 1e3 * refTime;
}
BENCHMARK(BM_Puzzle35x35)->Unit(benchmark::kMillisecond);

// The long differential check: 250,000 jigsaw outlines, then 50,000 other
// polygons. Not a timing: it runs once, and the first disagreement ends
// pb_bench with a failure and the outline.
void BM_TriangulatorsAgree(benchmark::State& state) {
    const int64_t outlines = state.range(0), polygons = state.range(1);
    FastPolyLineTriangulator fast;
    std::vector<Vec2> pts;
    std::vector<int> ref, got;
    int64_t wideEars = 0, earTests = 0;
    for (auto _ : state) {
        test::RandomOutlines source(20240601);
        for (int64_t i = 0; i < outlines + polygons; ++i) {
            if (i < outlines)
                source.Next(pts);
            else
                source.NextPolygon(pts);
            ref.clear();
            got.clear();
            const bool refDone = PolyLineTriangulator::TriangulateToCorners(pts, ref);
            const bool fastDone = fast.TriangulateToCorners(pts, got);
            if (refDone != fastDone || ref != got) {
                std::fprintf(stderr, "TRIANGULATORS DISAGREE on %s %lld (%zu points):\n",
                             i < outlines ? "jigsaw outline" : "polygon", static_cast<long long>(i), pts.size());
                for (const Vec2& p : pts) std::fprintf(stderr, "  {%.9g, %.9g},\n", p.x, p.y);
                std::exit(EXIT_FAILURE);
            }
            wideEars += fast.LastStats().wideEars;
            earTests += fast.LastStats().earTests;
        }
    }
    state.counters["jigsaw_outlines"] = static_cast<double>(outlines);
    state.counters["polygons"] = static_cast<double>(polygons);
    state.counters["ear_tests"] = static_cast<double>(earTests);
    state.counters["wide_ears"] = static_cast<double>(wideEars);
}
BENCHMARK(BM_TriangulatorsAgree)->Args({250000, 50000})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace pb
