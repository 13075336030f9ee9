// A texture drawn as shaded triangles must not stay shaded for its next plain
// draw (the software renderer keeps the vertex colour on the texture).
#include "RenderFixture.h"
#include "platform/render/Vertex.h"

namespace pb::test {
namespace {

TEST_F(RenderTest, AQuadAfterShadedTrianglesOfTheSameTextureIsNotShaded) {
    Image white = Image::Create(8, 8);
    white.Fill({255, 255, 255, 255});
    white.RecomputeOpaque();
    Texture tex = MakeTexture(white);
    device->BeginFrame(Color::Black());
    const Color dark{0.3f, 0.3f, 0.3f, 1};
    const Vertex v[4] = {{{0, 0}, {0, 0}, dark}, {{32, 0}, {1, 0}, dark}, {{32, 48}, {1, 1}, dark}, {{0, 48}, {0, 1}, dark}};
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    device->DrawTriangles(&tex, v, idx);
    device->DrawQuad(tex, {{{32, 0}, {64, 0}, {64, 48}, {32, 48}}}, Rect(0, 0, 8, 8), Color::White());
    Image shot = device->ReadPixels();
    const Rgba8 shaded = shot.Pixel(10, 20), plain = shot.Pixel(50, 20);
    EXPECT_LT(shaded.r, 100) << "the triangles carry their vertex colour";
    EXPECT_EQ(plain.r, 255) << "the plain quad after them is drawn white";
    EXPECT_EQ(plain.g, 255);
}

} // namespace
} // namespace pb::test
