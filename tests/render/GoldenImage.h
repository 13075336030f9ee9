#pragma once
// Golden-image checks for anything drawn headless. A golden is a small PNG
// committed under tests/<area>/golden/. On a mismatch the actual image and a
// difference map are written to <build>/golden-out/<area>/ so they can be
// looked at; PB_UPDATE_GOLDENS=1 rewrites the goldens from the actual images.
#include "platform/render/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace pb::test {

inline bool UpdatingGoldens() {
    const char* v = std::getenv("PB_UPDATE_GOLDENS");
    return v && *v && std::string(v) != "0";
}

inline std::string GoldenPath(const std::string& area, const std::string& name) {
    return std::string(PB_SOURCE_DIR) + "/tests/" + area + "/golden/" + name + ".png";
}

inline std::string GoldenOutDir(const std::string& area) {
    return std::string(PB_BINARY_DIR) + "/golden-out/" + area;
}

// Writes an image for a person to look at, next to the build.
inline std::string WriteActual(const Image& image, const std::string& area, const std::string& fileName) {
    std::filesystem::create_directories(GoldenOutDir(area));
    const std::string path = GoldenOutDir(area) + "/" + fileName;
    std::string error;
    image.SavePng(path, error);
    return path;
}

// Each channel of each pixel may differ by `tolerance`; up to `maxBadPixels`
// pixels may differ by more (antialiasing that a FreeType update moves).
// Pixels where two images of one size differ by more than tolerance in any
// channel; every pixel when the sizes differ.
inline int CountDifferent(const Image& a, const Image& b, int tolerance) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return std::max(a.Width() * a.Height(), 1);
    int bad = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const Rgba8 p = a.Pixel(x, y), q = b.Pixel(x, y);
            bad += std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)}) > tolerance;
        }
    return bad;
}

inline ::testing::AssertionResult MatchesGolden(const Image& actual, const std::string& area,
                                                const std::string& name, int tolerance = 8, int maxBadPixels = 0) {
    if (actual.Empty()) return ::testing::AssertionFailure() << name << ": nothing was drawn (empty image)";
    const std::string golden = GoldenPath(area, name);
    if (UpdatingGoldens()) {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        std::string error;
        if (!actual.SavePng(golden, error)) return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess() << "rewrote " << golden;
    }
    std::string error;
    const Image expected = Image::Load(golden, error);
    if (expected.Empty()) {
        const std::string out = WriteActual(actual, area, name + ".png");
        return ::testing::AssertionFailure() << error << " (actual image: " << out
                                             << "; run with PB_UPDATE_GOLDENS=1 to create the golden)";
    }
    if (expected.Width() != actual.Width() || expected.Height() != actual.Height()) {
        const std::string out = WriteActual(actual, area, name + ".png");
        return ::testing::AssertionFailure() << name << ": size " << actual.Width() << "x" << actual.Height()
                                             << ", golden " << expected.Width() << "x" << expected.Height()
                                             << " (actual image: " << out << ")";
    }
    Image diff = Image::Create(actual.Width(), actual.Height());
    int bad = 0, worst = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < actual.Height(); ++y) {
        for (int x = 0; x < actual.Width(); ++x) {
            const Rgba8 a = actual.Pixel(x, y), e = expected.Pixel(x, y);
            const int d = std::max({std::abs(a.r - e.r), std::abs(a.g - e.g), std::abs(a.b - e.b), std::abs(a.a - e.a)});
            worst = std::max(worst, d);
            if (d > tolerance) {
                if (bad++ == 0) firstX = x, firstY = y;
                diff.SetPixel(x, y, {255, 0, 0, 255});
            } else {
                diff.SetPixel(x, y, {static_cast<uint8_t>(e.r / 3), static_cast<uint8_t>(e.g / 3),
                                     static_cast<uint8_t>(e.b / 3), 255});
            }
        }
    }
    if (bad <= maxBadPixels) return ::testing::AssertionSuccess();
    const std::string out = WriteActual(actual, area, name + ".png");
    WriteActual(diff, area, name + ".diff.png");
    return ::testing::AssertionFailure() << name << ": " << bad << " pixels differ by more than " << tolerance
                                         << " (worst " << worst << ", first at " << firstX << "," << firstY
                                         << "); actual image: " << out;
}

} // namespace pb::test
