// The real book's tap targets against what they stand for as drawn: each of
// the search page's five hidden things and what each page's sound hotspots
// stand for (the pixels that change when the thing is left out of the page's
// picture), and each of the map's places (the opaque pixels of its people and
// buildings). Every drawn pixel lies inside its target, a tap on the drawn
// thing's farthest points finds it, and a tap just outside the target finds
// nothing.
#include "activities/SearchPage.h"
#include "platform/render/Camera.h"
#include "platform/render/Image.h"
#include "platform/render/Sprite.h"
#include "platform/render/TextureAsset.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/ui/CameraDisplay.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIImage.h"
#include "support/BookDriver.h"
#include "support/TempFolder.h"
#include <nlohmann/json.hpp>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

namespace pb::test {
namespace {

namespace fs = std::filesystem;
using PID = TheBook::PAGE_ID;
constexpr int PAGE_W = 1920, PAGE_H = 1080;

struct PagePoint {
    int x, y; // picture pixels, y down
};

// A rectangle of picture pixels (y down) holding what is drawn.
struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    void Add(float x, float y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    bool Contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.x0 << ", " << b.y0 << ") - (" << b.x1 << ", " << b.y1 << ")";
}

class TapTargetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = std::make_unique<BookDriver>(1280, 720);
        ASSERT_TRUE(d->started());
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(PID::TITLE) && d->Book()->m_TitlePage; }, 60));
    }
    void TearDown() override { d.reset(); }
    // In read-and-play, read on to a page.
    void OpenAt(const std::string& page) {
        ASSERT_TRUE(d->Click("ReadAndPlayButton"));
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(d->Book()->m_FirstPage); }, 200));
        ASSERT_TRUE(d->ReadOnTo(page)) << "on " << d->PageName();
    }
    const Camera& PageCamera() const { return *d->Book()->m_PageCamera; }
    // Where a user-interface object of a page canvas lies on its picture.
    Box OnThePicture(const GameObject& go) const {
        Vec3 corners[4];
        go.GetComponent<RectTransform>()->GetWorldCorners(corners);
        Box b;
        for (const Vec3& c : corners) {
            const Vec3 px = PageCamera().WorldToScreenPoint(c);
            b.Add(px.x, PAGE_H - px.y);
        }
        return b;
    }
    Vec2 ScreenOf(float x, float y) const {
        return CameraDisplay::CameraPixelToScreen(PageCamera(), {x + 0.5f, PAGE_H - y - 0.5f});
    }
    GameObject* Find(const std::string& name) const {
        std::string err;
        GameObject* go = ScriptPlayer::ResolveObjectPath(name, err);
        EXPECT_NE(go, nullptr) << err;
        return go;
    }
    // The drawn thing's farthest points (leftmost, rightmost, topmost,
    // bottommost) and the one nearest its middle.
    static std::vector<PagePoint> Extremes(const std::vector<PagePoint>& drawn) {
        if (drawn.empty()) return {};
        PagePoint l = drawn[0], r = drawn[0], t = drawn[0], b = drawn[0];
        double mx = 0, my = 0;
        for (const PagePoint& p : drawn) {
            if (p.x < l.x) l = p;
            if (p.x > r.x) r = p;
            if (p.y < t.y) t = p;
            if (p.y > b.y) b = p;
            mx += p.x, my += p.y;
        }
        mx /= static_cast<double>(drawn.size()), my /= static_cast<double>(drawn.size());
        PagePoint m = drawn[0];
        auto d2 = [&](const PagePoint& p) { return (p.x - mx) * (p.x - mx) + (p.y - my) * (p.y - my); };
        for (const PagePoint& p : drawn)
            if (d2(p) < d2(m)) m = p;
        return {l, r, t, b, m};
    }
    // Points just outside the target, beside the middle of each of its sides.
    static std::vector<Vec2> JustOutside(const Box& t, float gap) {
        const float cx = (t.x0 + t.x1) / 2, cy = (t.y0 + t.y1) / 2;
        return {{t.x0 - gap, cy}, {t.x1 + gap, cy}, {cx, t.y0 - gap}, {cx, t.y1 + gap}};
    }

    std::unique_ptr<BookDriver> d;
};

// The pixels of a page picture (the book's rendering of `svgFile`) that the
// elements whose opening tag `marked` matches draw: its source rendered with
// them hidden, against the book's own.
std::vector<PagePoint> DrawnPixels(const fs::path& svgFile, const std::regex& marked) {
    const std::string svg = ReadText(svgFile), without = std::regex_replace(svg, marked, "<$1 display=\"none\"");
    std::vector<PagePoint> drawn;
    if (without == svg) {
        ADD_FAILURE() << "nothing so marked in " << svgFile;
        return drawn;
    }
    const TempFolder dir{"pb-taps"};
    const fs::path source = dir / "without.svg", png = dir / "without.png";
    std::ofstream(source) << without;
    const std::string cmd = "rsvg-convert --format=png --output=" + png.string() + " " + source.string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const fs::path built =
        fs::path(PB_BINARY_DIR) / "book" / fs::relative(svgFile, fs::path(PB_SOURCE_DIR) / "content/book");
    std::string err;
    const Image a = Image::Load(fs::path(built).replace_extension(".png").string(), err);
    const Image b = Image::Load(png.string(), err);
    if (a.Width() != PAGE_W || b.Width() != PAGE_W) {
        ADD_FAILURE() << err;
        return drawn;
    }
    for (int y = 0; y < PAGE_H; ++y)
        for (int x = 0; x < PAGE_W; ++x) {
            const Rgba8 p = a.Pixel(x, y), q = b.Pixel(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24) drawn.push_back({x, y});
        }
    return drawn;
}

// A hidden thing of the search page: the group `thing-<name>` of its picture.
std::vector<PagePoint> DrawnPixelsOfThing(const std::string& thing) {
    return DrawnPixels(fs::path(PB_SOURCE_DIR) / "content/book/art/pages/search.svg",
                       std::regex("<(\\w+)(?=[^>]*\\sid=\"thing-" + thing + "\")"));
}

TEST_F(TapTargetsTest, EachHiddenThingIsFoundWhereverItIsDrawnAndNotBesideItsTarget) {
    OpenAt("SEARCH");
    SearchPage& search = *SearchPage::g_Inst.Get();
    struct Thing {
        const char* svgId;
        Ref<GameObject> target;
    };
    const Thing things[] = {{"candle", search.m_SearchingButtonCandle},
                            {"potion", search.m_SearchingButtonPotionBottle},
                            {"spell-book", search.m_SearchingButtonSpellBook},
                            {"pants", search.m_SearchingButtonPants},
                            {"wand", search.m_SearchingButtonWand}};
    std::vector<Ref<GameObject>> targets;
    for (const Thing& t : things) targets.push_back(t.target);
    auto allThere = [&] {
        for (const Ref<GameObject>& t : targets)
            if (!t->IsActiveSelf()) return false;
        return true;
    };
    for (const Thing& t : things) {
        SCOPED_TRACE(t.svgId);
        const std::vector<PagePoint> drawn = DrawnPixelsOfThing(t.svgId);
        ASSERT_GT(drawn.size(), 500u);
        const Box target = OnThePicture(*t.target);
        size_t outside = 0;
        Box seen;
        for (const PagePoint& p : drawn) {
            seen.Add(static_cast<float>(p.x), static_cast<float>(p.y));
            outside += !target.Contains(static_cast<float>(p.x), static_cast<float>(p.y));
        }
        EXPECT_EQ(outside, 0u) << "of " << drawn.size() << " drawn pixels, in " << seen << ", outside the target "
                               << target;
        // Found by a tap anywhere on it: at its farthest points and its middle.
        for (const PagePoint& p : Extremes(drawn)) {
            search.SearchPageInitFunction();
            d->Frame();
            ASSERT_TRUE(allThere());
            d->Tap(ScreenOf(static_cast<float>(p.x), static_cast<float>(p.y)));
            EXPECT_FALSE(t.target->IsActiveSelf())
                << "a tap at (" << p.x << ", " << p.y << ") of the picture found nothing";
        }
        // And nothing by a tap just beside its target.
        for (Vec2 p : JustOutside(target, 10)) {
            search.SearchPageInitFunction();
            d->Frame();
            d->Tap(ScreenOf(p.x, p.y));
            EXPECT_TRUE(allThere()) << "a tap at (" << p.x << ", " << p.y << "), beside the target " << target
                                    << ", found something";
        }
    }
}

// The opaque pixels of an image's sprite, on the picture of its page.
std::vector<PagePoint> OpaquePixels(const UIImage& image, const Box& at, RenderDevice& device) {
    std::vector<PagePoint> out;
    const std::shared_ptr<Sprite>& sprite = image.GetSprite();
    if (!sprite) return out;
    const Image& texels = sprite->GetTexture()->Pixels(device);
    const Rect r = sprite->GetRect();
    // The texture's rows are y down; the sprite's rectangle is y up from the bottom.
    for (int v = 0; v < static_cast<int>(r.height); ++v)
        for (int u = 0; u < static_cast<int>(r.width); ++u) {
            const Rgba8 c = texels.Pixel(static_cast<int>(r.x) + u, texels.Height() - 1 - (static_cast<int>(r.y) + v));
            if (c.a < 128) continue;
            const float x = at.x0 + (at.x1 - at.x0) * (static_cast<float>(u) + 0.5f) / r.width;
            const float y = at.y1 - (at.y1 - at.y0) * (static_cast<float>(v) + 0.5f) / r.height;
            out.push_back({static_cast<int>(x), static_cast<int>(y)});
        }
    return out;
}

TEST_F(TapTargetsTest, EachPlaceOnTheMapAnswersWhereverItsPeopleAndBuildingsAreDrawn) {
    OpenAt("MAP");
    RenderDevice* device = RenderSystem::Device();
    ASSERT_NE(device, nullptr);
    struct Place {
        const char* button;
        std::vector<const char*> drawn;
    };
    const Place places[] = {{"FarmButton", {"Farmer", "Sheep1", "Sheep2"}},
                            {"FloristButton", {"Florist", "FlowerStall"}},
                            {"ShopButton", {"Shop", "ShopKeeper"}}};
    for (const Place& place : places) {
        SCOPED_TRACE(place.button);
        GameObject* button = Find(place.button);
        ASSERT_NE(button, nullptr);
        const Box target = OnThePicture(*button);
        std::vector<PagePoint> all;
        for (const char* name : place.drawn) {
            GameObject* go = Find(name);
            ASSERT_NE(go, nullptr);
            const std::vector<PagePoint> drawn = OpaquePixels(*go->GetComponent<UIImage>(), OnThePicture(*go), *device);
            ASSERT_GT(drawn.size(), 500u) << name;
            size_t outside = 0;
            for (const PagePoint& p : drawn)
                outside += !target.Contains(static_cast<float>(p.x), static_cast<float>(p.y));
            EXPECT_EQ(outside, 0u) << name << ": of " << drawn.size() << " drawn pixels, outside the target " << target;
            all.insert(all.end(), drawn.begin(), drawn.end());
        }
        // The hit test a tap makes: the button wherever they are drawn (also
        // where the see-through text box lies over them), not beside it.
        size_t missed = 0;
        std::string firstMiss;
        for (size_t i = 0; i < all.size(); i += 3) {
            RaycastResult hit;
            const PagePoint& p = all[i];
            if (EventSystem::Raycast(ScreenOf(static_cast<float>(p.x), static_cast<float>(p.y)), hit) &&
                hit.gameObject == button)
                continue;
            if (!missed++)
                firstMiss = "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + "): " +
                            (hit.gameObject ? hit.gameObject->Name() : std::string("nothing"));
        }
        EXPECT_EQ(missed, 0u) << "of " << (all.size() + 2) / 3 << " drawn points, first at " << firstMiss;
        for (const PagePoint& p : Extremes(all)) {
            RaycastResult hit;
            const bool found = EventSystem::Raycast(ScreenOf(static_cast<float>(p.x), static_cast<float>(p.y)), hit);
            EXPECT_TRUE(found && hit.gameObject == button)
                << "at (" << p.x << ", " << p.y
                << ") of the picture: " << (hit.gameObject ? hit.gameObject->Name() : "nothing");
        }
        for (Vec2 p : JustOutside(target, 10)) {
            RaycastResult hit;
            EventSystem::Raycast(ScreenOf(p.x, p.y), hit);
            EXPECT_NE(hit.gameObject, button) << "at (" << p.x << ", " << p.y << "), beside the target " << target;
        }
    }
    // And a real tap on the farm's farthest sheep goes to the farm.
    const Box sheep = OnThePicture(*Find("Sheep2"));
    d->Tap(ScreenOf((sheep.x0 + sheep.x1) / 2, (sheep.y0 + sheep.y1) / 2));
    EXPECT_TRUE(d->RunUntil([&] { return d->AtRestOn("FARMER_1"); }, 200));
}

// Every sound hotspot of every page, against what it stands for: the elements
// of the page's picture marked `hotspot-<the hotspot object's name>` in their
// class. Each drawn pixel is inside the hotspot (as the page tests a touch, in
// picture pixels from the top), the hotspot reaches at most a little beyond
// the thing, and most of the thing is not taken by a hotspot earlier in the
// page's list (the first one hit is the one that plays).
struct Hotspot {
    std::string name;
    float x0, y0, x1, y1;
    std::string sound;
    bool Contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

struct HotspotPage {
    std::string scene;   // the page's scene file
    std::string picture; // its m_PageImage
    std::vector<Hotspot> hotspots;
};

void FindHotspots(const nlohmann::json& o, HotspotPage& page, const std::string& objectName) {
    if (o.is_array())
        for (const auto& v : o) FindHotspots(v, page, objectName);
    if (!o.is_object()) return;
    const std::string name = o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : objectName;
    if (o.contains("fields") && o["fields"].contains("m_PageImage"))
        page.picture = o["fields"]["m_PageImage"].get<std::string>();
    if (o.value("type", "") == "PageSoundEffect") {
        const auto& f = o["fields"];
        const auto& tl = f["m_TopLeftTextureCoords"];
        const auto& br = f["m_BottomRightTextureCoords"];
        page.hotspots.push_back({name, tl[0].get<float>(), tl[1].get<float>(), br[0].get<float>(), br[1].get<float>(),
                                 f["m_Sound"].get<std::string>()});
    }
    for (const auto& [key, v] : o.items()) FindHotspots(v, page, name);
}

std::vector<HotspotPage> PagesWithHotspots() {
    std::vector<HotspotPage> pages;
    for (const auto& entry : fs::directory_iterator(fs::path(PB_SOURCE_DIR) / "content/book/scenes")) {
        if (entry.path().filename().string().rfind("Page_", 0) != 0) continue;
        HotspotPage page{entry.path().stem().string(), {}, {}};
        FindHotspots(nlohmann::json::parse(ReadText(entry.path())), page, "");
        if (!page.hotspots.empty()) pages.push_back(page);
    }
    std::sort(pages.begin(), pages.end(), [](const HotspotPage& a, const HotspotPage& b) { return a.scene < b.scene; });
    return pages;
}

class SoundHotspotsTest : public ::testing::TestWithParam<HotspotPage> {};

TEST_P(SoundHotspotsTest, EachCoversWhatItStandsForAndLittleElse) {
    const HotspotPage& page = GetParam();
    ASSERT_FALSE(page.picture.empty());
    const fs::path svg = (fs::path(PB_SOURCE_DIR) / "content/book" / page.picture).replace_extension(".svg");
    constexpr float MOST_BEYOND = 20; // pixels of hotspot past the thing on any side
    for (size_t i = 0; i < page.hotspots.size(); ++i) {
        const Hotspot& h = page.hotspots[i];
        SCOPED_TRACE(h.name);
        const std::vector<PagePoint> drawn =
            DrawnPixels(svg, std::regex("<(\\w+)(?=[^>]*\\sclass=\"(?:[^\"]*\\s)?hotspot-" + h.name + "[\\s\"])"));
        ASSERT_GT(drawn.size(), 200u) << "too little drawn by what is marked hotspot-" << h.name;
        Box seen;
        size_t outside = 0, takenEarlier = 0;
        for (const PagePoint& p : drawn) {
            const float x = static_cast<float>(p.x) + 0.5f, y = static_cast<float>(p.y) + 0.5f;
            seen.Add(static_cast<float>(p.x), static_cast<float>(p.y));
            outside += !h.Contains(x, y);
            for (size_t j = 0; j < i; ++j)
                if (page.hotspots[j].sound != h.sound && page.hotspots[j].Contains(x, y)) {
                    ++takenEarlier;
                    break;
                }
        }
        EXPECT_EQ(outside, 0u) << "of " << drawn.size() << " drawn pixels, in " << seen << ", outside the hotspot ("
                               << h.x0 << ", " << h.y0 << ") - (" << h.x1 << ", " << h.y1 << ")";
        EXPECT_LE(seen.x0 - h.x0, MOST_BEYOND) << "left of " << seen;
        EXPECT_LE(seen.y0 - h.y0, MOST_BEYOND) << "above " << seen;
        EXPECT_LE(h.x1 - (seen.x1 + 1), MOST_BEYOND) << "right of " << seen;
        EXPECT_LE(h.y1 - (seen.y1 + 1), MOST_BEYOND) << "below " << seen;
        EXPECT_LT(takenEarlier, drawn.size() / 2) << "a hotspot earlier in the list takes most of it";
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, SoundHotspotsTest, ::testing::ValuesIn(PagesWithHotspots()),
                         [](const ::testing::TestParamInfo<HotspotPage>& info) { return info.param.scene; });

} // namespace
} // namespace pb::test
