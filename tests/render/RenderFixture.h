#pragma once
#include "platform/render/detail/RenderDevice.h"

#include <gtest/gtest.h>

namespace pb::test {

// Four quadrants of distinct colours, so that orientation is visible.
inline Image Quadrants(int w, int h, uint8_t alpha = 255) {
    Image img = Image::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            const Rgba8 c = !right && !bottom ? Rgba8{255, 0, 0, alpha}
                            : right && !bottom ? Rgba8{0, 255, 0, alpha}
                            : !right           ? Rgba8{0, 0, 255, alpha}
                                               : Rgba8{255, 255, 0, alpha};
            img.SetPixel(x, y, c);
        }
    img.RecomputeOpaque();
    return img;
}
// A smooth, everywhere-different picture to cut meshes from.
inline Image Gradient(int w, int h) {
    Image img = Image::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.SetPixel(x, y, {static_cast<uint8_t>(x * 255 / (w - 1)), static_cast<uint8_t>(y * 255 / (h - 1)),
                                static_cast<uint8_t>(255 - (x + y) * 255 / (w + h - 2)), 255});
    img.RecomputeOpaque();
    return img;
}

// A headless device of a small size, and helpers to make textures to draw.
class RenderTest : public ::testing::Test {
protected:
    void MakeDevice(int width, int height) {
        std::string error;
        device = RenderDevice::CreateHeadless(width, height, error);
        ASSERT_TRUE(device) << error;
    }
    void SetUp() override { MakeDevice(64, 48); }

    Texture MakeTexture(const Image& image) {
        std::string error;
        Texture t = device->Upload(image, error);
        EXPECT_FALSE(t.Empty()) << error;
        return t;
    }
    std::unique_ptr<RenderDevice> device;
};

} // namespace pb::test
