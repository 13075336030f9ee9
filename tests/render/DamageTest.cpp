// Drawing only what changed: the regions a frame redraws (from the calls of
// two frames), and a device that draws only them, frame after frame, giving
// exactly the pixels of a device that draws everything.
#include "render/RenderFixture.h"

#include "platform/math/Random.h"
#include "platform/render/detail/DamageTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace pb {
namespace {

using Command = DamageTracker::Command;

Command Call(uint64_t hash, PixelRect bounds, bool bOpaque = false) {
    Command c;
    c.hash = hash;
    c.bounds = bounds;
    if (bOpaque) c.cover = bounds;
    return c;
}

constexpr PixelRect FULL{0, 0, 200, 100};

// One frame of calls on the screen: returns the regions it redraws.
std::vector<DamageTracker::Region> Regions(DamageTracker& t, uint64_t frame, const std::vector<Command>& calls) {
    t.BeginFrame(frame);
    DamageTracker::Target& screen = t.Select(0, nullptr, FULL.x1, FULL.y1);
    for (const Command& c : calls) t.Record(screen, c);
    t.Resolve();
    std::vector<DamageTracker::Region> out(screen.regions.begin(), screen.regions.begin() + screen.regionCount);
    t.EndFrame();
    return out;
}

struct RegionCase {
    const char* name;
    std::vector<Command> before, after;
    std::vector<PixelRect> regions;  // in the order the tracker keeps them
    std::vector<size_t> first;       // the call each is drawn from
};

class DamageRegionTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(DamageRegionTest, RedrawsWhereTheCallsOfTwoFramesDiffer) {
    const RegionCase& c = GetParam();
    DamageTracker t;
    // The first frame, and any after a target is new, is drawn whole.
    const auto first = Regions(t, 1, c.before);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].rect, FULL);
    const auto regions = Regions(t, 2, c.after);
    ASSERT_EQ(regions.size(), c.regions.size());
    for (size_t i = 0; i < regions.size(); ++i) {
        EXPECT_EQ(regions[i].rect, c.regions[i]) << "region " << i;
        EXPECT_EQ(regions[i].first, c.first[i]) << "region " << i;
    }
}

const Command CLEAR = Call(1, FULL, true);
const Command PAGE = Call(2, FULL, true);   // an opaque picture over the whole screen
const Command BUTTON = Call(3, {10, 10, 30, 30});
const Command BUTTON_MOVED = Call(4, {12, 10, 32, 30});
const Command SPARKLE = Call(5, {150, 60, 160, 70});
const Command SPARKLE_MOVED = Call(6, {152, 62, 162, 72});

INSTANTIATE_TEST_SUITE_P(
    Cases, DamageRegionTest,
    ::testing::Values(
        RegionCase{"NothingChanged", {CLEAR, PAGE, BUTTON}, {CLEAR, PAGE, BUTTON}, {}, {}},
        // The old and the new place, drawn from the page: the clear under it is skipped.
        RegionCase{"OneThingMoved", {CLEAR, PAGE, BUTTON, SPARKLE}, {CLEAR, PAGE, BUTTON_MOVED, SPARKLE}, {{10, 10, 32, 30}}, {1}},
        RegionCase{"TwoThingsFarApartMoved",
                   {CLEAR, PAGE, BUTTON, SPARKLE},
                   {CLEAR, PAGE, BUTTON_MOVED, SPARKLE_MOVED},
                   {{10, 10, 32, 30}, {150, 60, 162, 72}},
                   {1, 1}},
        RegionCase{"SomethingAppeared", {CLEAR, PAGE}, {CLEAR, PAGE, SPARKLE}, {{150, 60, 160, 70}}, {1}},
        RegionCase{"SomethingWentAway", {CLEAR, PAGE, BUTTON, SPARKLE}, {CLEAR, PAGE, SPARKLE}, {{10, 10, 30, 30}}, {1}},
        // Without a picture over everything the region is drawn from the clear.
        RegionCase{"NoPicture", {CLEAR, BUTTON}, {CLEAR, BUTTON_MOVED}, {{10, 10, 32, 30}}, {0}},
        // A call that covers the region itself is where its drawing starts.
        RegionCase{"CoveredByTheChange", {CLEAR, PAGE, Call(7, {0, 0, 50, 50}, true)}, {CLEAR, PAGE, Call(8, {0, 0, 50, 50}, true)},
                   {{0, 0, 50, 50}}, {2}},
        // Past most of the screen, one region of all of it.
        RegionCase{"MostOfTheScreen", {CLEAR, PAGE, Call(7, {0, 0, 190, 90})}, {CLEAR, PAGE, Call(8, {0, 0, 190, 90})}, {FULL}, {1}},
        // Nothing covers the screen: its pixels are not the calls' alone.
        RegionCase{"NotCovered", {BUTTON}, {BUTTON_MOVED}, {FULL}, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DamageTracker, AScaledBlitThatARegionCutsIsRedrawnWhole) {
    DamageTracker t;
    Command scaled = Call(9, {40, 20, 120, 80});
    scaled.bClipSensitive = true;
    Regions(t, 1, {CLEAR, scaled, BUTTON});
    // The button moves onto the scaled picture's corner.
    const auto regions = Regions(t, 2, {CLEAR, scaled, Call(10, {30, 10, 50, 30})});
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].rect, (PixelRect{10, 10, 120, 80}));
}

TEST(DamageTracker, APictureReadFromAnotherTargetIsDamagedWhereThatTargetWas) {
    DamageTracker t;
    constexpr uint64_t PAGE_TEXTURE = 77;
    auto frame = [&](uint64_t n, uint64_t pageHash, std::vector<DamageTracker::Region>& screenRegions) {
        t.BeginFrame(n);
        DamageTracker::Target& page = t.Select(PAGE_TEXTURE, &t, 100, 50);
        t.Record(page, Call(1, {0, 0, 100, 50}, true));
        t.Record(page, Call(pageHash, {10, 10, 20, 20}));
        DamageTracker::Target& screen = t.Select(0, nullptr, 200, 100);
        // The page's texture shown at twice its size from (0, 0).
        Command shown = Call(3, FULL, true);
        shown.sampled = PAGE_TEXTURE;
        shown.bMapped = true;
        shown.from = Rect(0, 0, 100, 50);
        shown.to = Rect(0, 0, 200, 100);
        t.Record(screen, shown);
        t.Resolve();
        screenRegions.assign(screen.regions.begin(), screen.regions.begin() + screen.regionCount);
        t.EndFrame();
    };
    std::vector<DamageTracker::Region> regions;
    frame(1, 5, regions);
    frame(2, 5, regions);
    EXPECT_TRUE(regions.empty());
    frame(3, 6, regions);
    ASSERT_EQ(regions.size(), 1u);
    // The page's region at twice the size, and a pixel of margin.
    EXPECT_EQ(regions[0].rect, (PixelRect{19, 19, 41, 41}));
    // Drawn into outside a frame: everything that shows it is redrawn.
    t.Invalidate(*t.Find(PAGE_TEXTURE));
    frame(4, 6, regions);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].rect, FULL);
}

// Two devices draw the same frames: one all of every frame, one only what
// changed. After each frame their screens must hold the same pixels.
class DrawOnlyWhatChangedTest : public ::testing::Test {
protected:
    static constexpr int W = 160, H = 90;
    void SetUp() override {
        std::string error;
        whole = RenderDevice::CreateHeadless(W, H, error);
        changed = RenderDevice::CreateHeadless(W, H, error);
        ASSERT_TRUE(whole && changed) << error;
        whole->SetDrawOnlyWhatChanged(false);
        for (RenderDevice* d : {whole.get(), changed.get()}) {
            Pictures p;
            std::string e;
            p.background = d->Upload(test::Gradient(W, H), e);
            p.sprite = d->Upload(test::Quadrants(12, 10, 180), e);
            p.solid = d->Upload(test::Quadrants(16, 16), e);
            p.page = d->CreateTexture(W / 2, H / 2, Texture::Kind::Target);
            pictures.push_back(std::move(p));
        }
    }
    struct Pictures {
        Texture background, sprite, solid, page;
    };
    // Draws one frame on both devices; `scene` draws it on one.
    void Frame(const std::function<void(RenderDevice&, Pictures&)>& scene) {
        int i = 0;
        for (RenderDevice* d : {whole.get(), changed.get()}) {
            Pictures& p = pictures[static_cast<size_t>(i++)];
            d->StartFrame();
            do {
                // A camera's texture, tracked too, shown on the screen below.
                d->TrackTarget(p.page);
                {
                    RenderDevice::TargetScope into(*d, p.page);
                    d->Clear(Color::FromBytes(250, 240, 220));
                    d->DrawTexture(p.sprite, Rect(pageSpriteX, 8, 12, 10));
                }
                d->SetTarget(nullptr);
                d->Clear(Color::Black());
                scene(*d, p);
            } while (d->NextPass());
            d->FinishFrame();
        }
    }
    void ExpectSame(int frame) {
        const Image a = whole->ReadPixels(), b = changed->ReadPixels();
        ASSERT_EQ(a.Width(), b.Width());
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << "frame " << frame << " at " << x << "," << y;
        EXPECT_EQ(changed->PassMismatches(), 0u);
    }
    std::unique_ptr<RenderDevice> whole, changed;
    std::vector<Pictures> pictures;
    float pageSpriteX = 4;
};

TEST_F(DrawOnlyWhatChangedTest, EveryFrameMatchesTheWholeDrawing) {
    Random::Seed(7);
    // Things that move, scale, fade, turn and come and go over a page and
    // a full-screen picture, some frames holding still.
    struct Thing {
        float x, y, w, h, vx, vy, alpha;
        int kind;
    };
    std::vector<Thing> things;
    for (int i = 0; i < 12; ++i)
        things.push_back({Random::Range(0.0f, 140.0f), Random::Range(0.0f, 80.0f), Random::Range(4.0f, 40.0f),
                          Random::Range(4.0f, 30.0f), Random::Range(-3.0f, 3.0f), Random::Range(-2.0f, 2.0f),
                          Random::Range(0.2f, 1.0f), i % 6});
    float spin = 0;
    for (int frame = 0; frame < 120; ++frame) {
        const bool still = (frame / 10) % 3 == 2;  // every third stretch of ten frames holds still
        if (!still) {
            spin += 0.3f;
            for (Thing& t : things) {
                t.x += t.vx, t.y += t.vy;
                if (t.x < -20 || t.x > W) t.vx = -t.vx;
                if (t.y < -20 || t.y > H) t.vy = -t.vy;
            }
            pageSpriteX = 4 + static_cast<float>(frame % 20);
        }
        const int visible = still ? 12 : 6 + frame % 7;
        Frame([&](RenderDevice& d, Pictures& p) {
            d.DrawTexture(p.background, Rect(0, 0, W, H));
            // The page's texture at twice its size, as the book shows its page.
            d.DrawTexture(p.page, Rect(0, 0, W, H));
            for (int i = 0; i < visible; ++i) {
                const Thing& t = things[static_cast<size_t>(i)];
                const float x = std::round(t.x), y = std::round(t.y);
                switch (t.kind) {
                case 0: d.DrawTexture(p.sprite, Rect(x, y, 12, 10)); break;                        // its own size
                case 1: d.DrawTexture(p.sprite, Rect(x, y, t.w, t.h), Color(1, 1, 1, t.alpha)); break;  // scaled, faded
                case 2: d.FillRect(Rect(t.x, t.y, t.w, t.h), Color(0.2f, 0.6f, 0.9f, t.alpha)); break;
                case 3: d.DrawTexture(p.solid, Rect(x, y, 16, 16)); break;                          // opaque
                case 4: {
                    const float a = spin + t.x, c = std::cos(a) * 8, s = std::sin(a) * 8;
                    d.DrawQuad(p.sprite, {{{t.x - c + s, t.y - s - c}, {t.x + c + s, t.y + s - c},
                                           {t.x + c - s, t.y + s + c}, {t.x - c - s, t.y - s + c}}},
                               Rect(0, 0, 12, 10));
                    break;
                }
                default: {
                    // Mirrored and scaled.
                    d.DrawQuad(p.sprite, {{{x + t.w, y}, {x, y}, {x, y + t.h}, {x + t.w, y + t.h}}}, Rect(0, 0, 12, 10));
                    break;
                }
                }
            }
        });
        ExpectSame(frame);
        if (HasFatalFailure()) return;
        // Still frames draw nothing once the sizes that held have their copies.
        if (still && frame % 10 > static_cast<int>(ScaledCopyCache::HOLD_FRAMES)) {
            EXPECT_FALSE(changed->LastFramePresented()) << "frame " << frame;
            EXPECT_EQ(changed->LastFramePixels(), 0) << "frame " << frame;
        }
    }
}

TEST_F(DrawOnlyWhatChangedTest, ASmallMoveRedrawsASmallArea) {
    float x = 20;
    auto scene = [&](RenderDevice& d, Pictures& p) {
        d.DrawTexture(p.background, Rect(0, 0, W, H));
        d.DrawTexture(p.sprite, Rect(x, 30, 12, 10));
    };
    for (int i = 0; i < 3; ++i) Frame(scene);
    EXPECT_FALSE(changed->LastFramePresented());
    x = 22;
    Frame(scene);
    ExpectSame(3);
    EXPECT_TRUE(changed->LastFramePresented());
    // The sprite's old and new place, a pixel of margin round each.
    EXPECT_EQ(changed->LastFramePixels(), (12 + 2 + 2) * (10 + 2));
    // After DamageAll the whole screen (and the page's texture) is drawn again.
    changed->DamageAll();
    Frame(scene);
    EXPECT_EQ(changed->LastFramePixels(), W * H + (W / 2) * (H / 2));
}

} // namespace
} // namespace pb
