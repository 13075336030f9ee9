/*
 * Checks that triangles become pixels without gaps or double drawing, and that MeshSprite cuts a
 * picture to a mesh. The expected result comes from a separate, slower method: the signed distance
 * from a pixel's centre to the mesh, computed triangle by triangle. Pixels within 0.001 of an edge
 * are left undecided unless a case knows better, since rounding may put them on either side. The
 * sprite tests share one jigsaw-shaped mesh, set before Build, which fills the cached texture that
 * Draw then uses.
 */
#include "platform/render/MeshSprite.h"
#include "render/GoldenImage.h"
#include "render/RenderFixture.h"

#include <cmath>
#include <numbers>

namespace pb {
namespace {

// A square body with a round knob on a narrow neck (a jigsaw nodule), in
// texels: the body and neck by hand, the knob as a fan of 40 thin triangles.
struct Nodule {
    std::vector<Vec2> points;
    std::vector<uint16_t> indices;

    Nodule() {
        // Corners go round in order, and the two triangles share the diagonal from a to c. The
        // base index is taken before the points are added, so it names the first of the four.
        auto quad = [&](Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
            const auto base = static_cast<uint16_t>(points.size());
            points.insert(points.end(), {a, b, c, d});
            indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                                           uint16_t(base + 3)});
        };
        quad({8.3f, 12.2f}, {40, 12.2f}, {40, 44.6f}, {8.3f, 44.6f});  // body
        // The neck starts at 39.5, inside the body that ends at 40, and runs to 46.5, past the
        // knob's left end at 53.2 - 8.4 = 44.8. The parts therefore overlap and no seam can open
        // between them.
        quad({39.5f, 24}, {46.5f, 24}, {46.5f, 32}, {39.5f, 32});      // neck
        const Vec2 centre{53.2f, 28};
        const float radius = 8.4f;
        const auto c = static_cast<uint16_t>(points.size());
        points.push_back(centre);
        constexpr int SEGMENTS = 40;
        for (int i = 0; i < SEGMENTS; ++i) {
            const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / SEGMENTS;
            points.push_back(centre + Vec2(std::cos(a), std::sin(a)) * radius);
        }
        // Rim points follow the centre, hence c + 1 + i; the remainder joins the last one, 39,
        // back to rim point 0.
        for (int i = 0; i < SEGMENTS; ++i)
            indices.insert(indices.end(), {c, uint16_t(c + 1 + i), uint16_t(c + 1 + (i + 1) % SEGMENTS)});
    }
};

// Signed distance from p to triangle t of a mesh: negative inside.
float SignedDistance(const std::vector<Vec2>& pts, const std::vector<uint16_t>& idx, size_t t, Vec2 p) {
    const Vec2 v[3] = {pts[idx[t * 3]], pts[idx[t * 3 + 1]], pts[idx[t * 3 + 2]]};
    auto cross = [](Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; };
    const float area = cross(v[1] - v[0], v[2] - v[0]);
    bool inside = true;
    float best = 1e9f;
    for (int i = 0; i < 3; ++i) {
        const Vec2 a = v[i], ab = v[(i + 1) % 3] - a;
        // Multiplying by the area's sign makes the test work for either winding. A point exactly
        // on an edge gives 0 and counts as inside.
        if (cross(ab, p - a) * area < 0) inside = false;
        // The clamp keeps the nearest point on the edge itself; without it a point beyond a corner
        // would be measured to the endless line.
        const float s = std::clamp(Vec2::Dot(p - a, ab) / ab.SqrLength(), 0.0f, 1.0f);
        best = std::min(best, Vec2::Distance(p, a + ab * s));
    }
    return inside ? -best : best;
}

// Negative when p lies inside some triangle, by how far from that triangle's edges.
float MeshDistance(const std::vector<Vec2>& pts, const std::vector<uint16_t>& idx, Vec2 p) {
    float d = 1e9f;
    for (size_t t = 0; t < idx.size() / 3; ++t) d = std::min(d, SignedDistance(pts, idx, t, p));
    return d;
}

TEST(RasterizeTriangles, SharedEdgesAreClaimedExactlyOnceAndLeaveNoGap) {
    // A grid of squares split along alternating diagonals, with vertices on
    // pixel centres and edges through them (every tie the rule must break),
    // plus a fan of thin slivers round an off-grid centre.
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        std::vector<uint16_t> indices;
        bool (*interior)(Vec2);  // well inside the outline, so on no outer edge
    };
    std::vector<Case> cases(2);
    cases[0].name = "grid";
    cases[0].interior = [](Vec2 p) { return p.x > 2.6f && p.x < 26.4f && p.y > 2.6f && p.y < 26.4f; };
    // Five vertices a side at 2.5, 8.5, 14.5, 20.5 and 26.5, which are all pixel centres.
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x) cases[0].points.push_back({2.5f + 6 * x, 2.5f + 6 * y});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Clockwise on screen from the top left: with five points in a row, a + 5 lies below a
            // and a + 6 below b.
            const auto a = uint16_t(y * 5 + x), b = uint16_t(a + 1), c = uint16_t(a + 6), d = uint16_t(a + 5);
            if ((x + y) % 2)
                cases[0].indices.insert(cases[0].indices.end(), {a, b, c, a, c, d});
            else
                cases[0].indices.insert(cases[0].indices.end(), {a, b, d, b, c, d});
        }
    cases[1].name = "fan";
    cases[1].interior = [](Vec2 p) {
        // Scaled to a unit circle. The 97 straight rim edges stay beyond 0.999 of the radius, so a
        // squared limit of 0.9 keeps clear of them.
        const float u = (p.x - 13.3f) / 11.5f, v = (p.y - 12.7f) / 10.0f;
        return u * u + v * v < 0.9f;
    };
    cases[1].points.push_back({13.3f, 12.7f});
    for (int i = 0; i < 97; ++i) {
        const float a = 2 * std::numbers::pi_v<float> * float(i) / 97;
        cases[1].points.push_back(Vec2(13.3f, 12.7f) + Vec2(std::cos(a) * 11.5f, std::sin(a) * 10.0f));
    }
    for (int i = 0; i < 97; ++i)
        cases[1].indices.insert(cases[1].indices.end(), {0, uint16_t(1 + i), uint16_t(1 + (i + 1) % 97)});

    for (const Case& c : cases) {
        // Counts how often each pixel is drawn. Spans are half open, x1 not included, and must lie
        // within the 28 x 28 area given to the call.
        std::vector<int> claims(28 * 28, 0);
        RasterizeTriangles(c.points, c.indices, 28, 28, [&](int y, int x0, int x1) {
            for (int x = x0; x < x1; ++x) ++claims[y * 28 + x];
        });
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 28; ++x) {
                const float d = MeshDistance(c.points, c.indices, {x + 0.5f, y + 0.5f});
                const int n = claims[y * 28 + x];
                ASSERT_LE(n, 1) << c.name << ": pixel " << x << "," << y << " drawn twice";
                // The second condition catches ties on inner edges. Pixel (8,8) has its centre on
                // a grid vertex, so d is 0, yet it must be drawn exactly once. Pixel (2,2) sits on
                // the outline's corner and is only held to at most once.
                if (d < -1e-3f || c.interior({x + 0.5f, y + 0.5f})) {
                    ASSERT_EQ(n, 1) << c.name << ": gap at " << x << "," << y;
                } else if (d > 1e-3f) {
                    ASSERT_EQ(n, 0) << c.name << ": pixel " << x << "," << y << " outside";
                }
            }
    }
}

class MeshSpriteTest : public test::RenderTest {
protected:
    void SetUp() override {
        MakeDevice(128, 80);
        sprite.SetMesh(nodule.points, nodule.indices);
    }
    Image picture = test::Gradient(96, 64);
    Nodule nodule;
    MeshSprite sprite;
};

TEST_F(MeshSpriteTest, CutHoldsThePictureInsideTheTrianglesAndNothingElse) {
    // The mesh spans 8.3 to 61.6 across and 12.2 to 44.6 down, so rounding outwards gives 8 to 62
    // and 12 to 45.
    EXPECT_EQ(sprite.Bounds(), Rect(8, 12, 54, 33)) << "bounds widen to whole texels";
    std::string error;
    ASSERT_TRUE(sprite.Build(*device, picture, error)) << error;
    // Read back through the device: what is drawn, not what was meant.
    const Image cut = device->ReadTexture(sprite.Cache());
    ASSERT_EQ(cut.Width(), 54);
    ASSERT_EQ(cut.Height(), 33);
    const Rect b = sprite.Bounds();
    int inside = 0, outside = 0;
    for (int y = 0; y < cut.Height(); ++y)
        for (int x = 0; x < cut.Width(); ++x) {
            // The cut's pixel (0,0) is the picture's texel (8,12). The half moves to the texel's
            // centre, and int() below takes it off again.
            const Vec2 p{b.x + x + 0.5f, b.y + y + 0.5f};
            const float d = MeshDistance(nodule.points, nodule.indices, p);
            const Rgba8 got = cut.Pixel(x, y);
            if (d < -1e-3f) {
                ++inside;
                ASSERT_EQ(got, picture.Pixel(int(p.x), int(p.y))) << "pixel " << x << "," << y << " inside";
            } else if (d > 1e-3f) {
                ++outside;
                ASSERT_EQ(got.a, 0) << "pixel " << x << "," << y << " outside";
            }
        }
    // The body alone covers 32 x 33 = 1056 pixel centres; the limit can only be met with the neck
    // and knob drawn too. These counts keep the loop from passing on an empty or a full mask.
    EXPECT_GT(inside, 1300);
    EXPECT_GT(outside, 200);
    // Of the 54 x 33 = 1782 pixels at most four may be undecided, such as centres on the diagonal
    // between two triangles.
    EXPECT_GT(inside + outside, cut.Width() * cut.Height() - 5);
    EXPECT_FALSE(cut.IsOpaque());
}

TEST_F(MeshSpriteTest, GoldenOverACheckerboard) {
    std::string error;
    ASSERT_TRUE(sprite.Build(*device, picture, error)) << error;
    device->BeginFrame(Color::Black());
    for (int y = 0; y < 80; y += 8)
        for (int x = 0; x < 128; x += 8)
            if ((x + y) / 8 % 2) device->FillRect(Rect(float(x), float(y), 8, 8), Color::FromBytes(200, 200, 200));
    const Rect b = sprite.Bounds();
    sprite.Draw(*device, Rect(4, 4, b.width, b.height));
    // Mirrored and half transparent, the way a piece being dragged back might be.
    sprite.Draw(*device, {{{120, 40}, {120 - b.width, 40}, {120 - b.width, 40 + b.height}, {120, 40 + b.height}}},
                Color(1, 1, 1, 0.6f));
    device->Present();
    EXPECT_TRUE(test::MatchesGolden(device->ReadPixels(), "render", "mesh-sprite"));
}

TEST_F(MeshSpriteTest, RebuildReusesTheTextureAndBadTrianglesAreDropped) {
    std::string error;
    ASSERT_TRUE(sprite.Build(*device, picture, error)) << error;
    const SDL_Texture* first = sprite.Cache().Sdl();
    ASSERT_TRUE(sprite.Build(*device, test::Quadrants(96, 64), error)) << error;
    // Both pictures are cut to the same bounds, so the second Build can refill the texture of the
    // first.
    EXPECT_EQ(sprite.Cache().Sdl(), first);

    // Beyond the picture's edge the cut is transparent; a triangle naming a
    // vertex that does not exist is dropped.
    const std::vector<Vec2> tri = {{-4, 60}, {16, 60}, {-4, 70}};
    const std::vector<uint16_t> idx = {0, 1, 2, 0, 1, 7};
    sprite.SetMesh(tri, idx);
    EXPECT_EQ(sprite.Bounds(), Rect(-4, 60, 20, 10));
    // The bounds start at (-4,60), so cut pixel (6,1) is picture texel (2,61). Pixel (6,5) is
    // texel (2,65): inside the triangle, but the picture ends at row 63.
    const Image cut = sprite.Cut(picture);
    EXPECT_EQ(cut.Pixel(1, 1).a, 0) << "left of the picture";
    EXPECT_EQ(cut.Pixel(6, 1), picture.Pixel(2, 61));
    EXPECT_EQ(cut.Pixel(6, 5).a, 0) << "below the picture";
    EXPECT_EQ(cut.Pixel(18, 8).a, 0) << "outside the triangle";

    // Without a mesh there is nothing to cut: Build reports failure and Cut gives an empty image.
    MeshSprite none;
    EXPECT_FALSE(none.Build(*device, picture, error));
    EXPECT_TRUE(none.Cut(picture).Empty());
}

} // namespace
} // namespace pb
