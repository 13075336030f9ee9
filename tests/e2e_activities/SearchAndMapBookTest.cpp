// The real book's search and map, end to end: the search found by taps in
// both modes, and the map through a whole read-and-play morning.
#include "activities/Map.h"
#include "activities/SearchPage.h"
#include "book/MyCanvas.h"
#include "book/NextPageButton.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "render/GoldenImage.h"
#include "support/BookDriver.h"

namespace pb::test {
namespace {

using PID = TheBook::PAGE_ID;
constexpr int TURN_FRAMES = 150;

class SearchAndMapBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = std::make_unique<BookDriver>();
        ASSERT_TRUE(d->started());
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(PID::TITLE) && d->Book()->m_TitlePage; }, 60));
        book = d->Book();
    }

    void Turned(PID expect) {
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(expect); }, TURN_FRAMES))
            << "expected to rest on " << PageName(expect) << ", on " << PageName(d->PageId());
    }
    void TurnWith(const std::string& button, PID expect) {
        ASSERT_TRUE(d->Click(button));
        Turned(expect);
    }
    // From the title, in a mode, straight to a page of the story.
    void OpenAt(const std::string& modeButton, PID page) {
        TurnWith(modeButton, PageId("BED"));
        book->RequestTurnToPage(page, true);
        Turned(page);
    }

    std::string Clip() const {
        const AudioSource* s = book->m_NarrationAudioSource.Get();
        return s && s->IsPlaying() && s->Clip() ? s->Clip()->Name() : std::string();
    }
    std::string Markup() const { return book->m_TheTextBoxTextElement->GetText(); }
    // The text box's words without the colouring of the spoken ones.
    std::string Text() const {
        std::string t = Markup();
        for (const std::string tag : {"<color=#345adc>", "</color>"})
            if (size_t at = t.find(tag); at != std::string::npos) t.erase(at, tag.size());
        if (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    }
    std::string Override() const {
        const NarrationElement* e = book->m_OverrideNarration.Get();
        return e && !book->m_CurrNarration ? e->GetGameObject()->Name() : std::string();
    }
    bool Throbbing() const { return book->m_NextPageButtonScript->IsThrobbing(); }
    bool Until(const std::function<bool()>& pred, int frames = 900) { return d->RunUntil(pred, frames); }
    static bool Shown(const Ref<GameObject>& go) { return go && go->IsActiveSelf(); }
    // The sparkles and tap targets of the things that do not end the search.
    static std::vector<const Ref<GameObject>*> FourThings(const SearchPage& s) {
        return {&s.m_CandleStickParticleSystemContainer, &s.m_PotionBottleParticleSystemContainer,
                &s.m_SpellBookParticleSystemContainer,   &s.m_PantsParticleSystemContainer,
                &s.m_SearchingButtonCandle,              &s.m_SearchingButtonPotionBottle,
                &s.m_SearchingButtonSpellBook,           &s.m_SearchingButtonPants};
    }

    Image Screen() {
        RenderDevice* device = RenderSystem::Device();
        device->SetTarget(nullptr);
        return device->ReadPixels();
    }

    std::unique_ptr<BookDriver> d;
    TheBook* book = nullptr;
};

// How much the picture changed inside a rectangle of page pixels (the screen
// shows the page whole: 640 x 360 for 1920 x 1080).
long Changed(const Image& a, const Image& b, int l, int t, int r, int bottom) {
    long sum = 0;
    for (int y = t / 3; y < bottom / 3; ++y)
        for (int x = l / 3; x < r / 3; ++x) {
            const Rgba8 p = a.Pixel(x, y), q = b.Pixel(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    return sum;
}

// Reading and playing with words and voice: the four things found one after
// another, each read as soon as it is tapped; the wand last, then the story of
// the search from its first text, two frames after the wand's clip; the
// button throbs once the story has ended, and not before.
TEST_F(SearchAndMapBookTest, ReadAndPlayTheSearchIsFoundByTaps) {
    OpenAt("ReadAndPlayButton", PageId("SEARCH"));
    SearchPage* s = SearchPage::g_Inst.Get();
    ASSERT_NE(s, nullptr);
    for (const Ref<GameObject>* go : FourThings(*s)) EXPECT_TRUE(Shown(*go)) << (*go ? (*go)->Name() : "?");
    EXPECT_TRUE(Shown(s->m_SearchingButtonWand));
    EXPECT_EQ(Text(), "What a messy room! Can you help Tobbin look?");
    EXPECT_TRUE(Until([&] { return Clip() == "narration/search_opening_1.ogg"; }, 5));
    d->Frames(30);
    const Image sparkling = Screen();
    WriteActual(sparkling, "e2e_activities", "search-markers.png");

    struct Thing {
        const char* button;
        const Ref<GameObject>* marker;
        const char* clip;
        const char* text;
    };
    const Thing things[] = {
        {"CandleButton", &s->m_CandleStickParticleSystemContainer, "narration/search_candle.ogg",
         "A candle! Good for reading in bed. But it is not a wand."},
        {"PotionButton", &s->m_PotionBottleParticleSystemContainer, "narration/search_potion.ogg",
         "A potion! It smells of strawberries. But it is not a wand."},
        {"SpellBookButton", &s->m_SpellBookParticleSystemContainer, "narration/search_spell_book.ogg",
         "A spell book, with a spell for cake. Yum! But it is not a wand."},
        {"PantsButton", &s->m_PantsParticleSystemContainer, "narration/search_pants.ogg",
         "Pants! Tobbin's spotty pants! Oh, Tobbin!"}};
    for (const Thing& t : things) {
        SCOPED_TRACE(t.button);
        ASSERT_TRUE(d->Click(t.button));
        EXPECT_FALSE(Shown(*t.marker));
        EXPECT_EQ(Markup(), t.text) << "the thing's text, uncoloured until its clip speaks";
        EXPECT_TRUE(Until([&] { return Clip() == t.clip; }, 12)) << "after a 0.2 s fade of what was playing";
        d->Frames(20);
        EXPECT_FALSE(Throbbing());
    }
    // The candle's sparkles have gone from over the candle, while the framed
    // star on the wall, with nothing over it, is as it was.
    const Image found = Screen();
    const long candle = Changed(sparkling, found, 400, 300, 505, 440);
    const long star = Changed(sparkling, found, 930, 360, 1075, 480);
    EXPECT_GT(candle, 3000) << "sparkles were drawn over the candle";
    EXPECT_LT(star, 100);
    std::printf("change once found: over the candle %ld, over the star on the wall %ld\n", candle, star);
    EXPECT_FALSE(book->m_bAllowHint);

    ASSERT_TRUE(d->Click("WandButton"));
    EXPECT_FALSE(Shown(s->m_SearchingButtonWand));
    EXPECT_EQ(Override(), "FoundWand");
    EXPECT_EQ(Text(), "The wand! Hooray! Now Tobbin is ready to go.");
    ASSERT_TRUE(Until([&] { return Clip() == "narration/search_wand.ogg"; }, 12));
    // Sampled between frames: the clip has ended in the mix after the last
    // frame that heard it; the book finds it silent on the next frame and
    // steps on the one after.
    ASSERT_TRUE(Until([&] { return Clip().empty(); }, 300));
    d->Frame();
    EXPECT_TRUE(Clip().empty() && !Throbbing()) << "one silent frame";
    EXPECT_EQ(book->m_eAutoContinueState, TheBook::AUTO_CONTINUE_STATE::FINISHED_SAMPLE);
    d->Frame();
    EXPECT_EQ(Clip(), "narration/search_1.ogg") << "two frames after the wand's clip";
    EXPECT_EQ(Text(), "Tobbin looks all round his messy room.");
    ASSERT_TRUE(Until([&] { return Clip() == "narration/search_3.ogg"; }, 900));
    bool throbbedEarly = false;
    ASSERT_TRUE(Until([&] {
        throbbedEarly = throbbedEarly || (Throbbing() && !Clip().empty());
        return Throbbing();
    }, 900));
    EXPECT_FALSE(throbbedEarly);
    EXPECT_TRUE(Clip().empty());
    EXPECT_EQ(d->PageId(), PageId("SEARCH"));
}

// Reading only: no sparkles and no targets but the wand's; a tap where the
// candle is does nothing; the story is read and the button waits for the wand.
TEST_F(SearchAndMapBookTest, ReadOnlyOnlyTheWandIsThereToFind) {
    OpenAt("ReadOnlyButton", PageId("SEARCH"));
    SearchPage* s = SearchPage::g_Inst.Get();
    ASSERT_NE(s, nullptr);
    for (const Ref<GameObject>* go : FourThings(*s)) EXPECT_FALSE(Shown(*go)) << (*go ? (*go)->Name() : "?");
    EXPECT_TRUE(Shown(s->m_SearchingButtonWand));
    EXPECT_EQ(Text(), "Tobbin looks all round his messy room.");
    // A tap on the candle (page pixel 452, 370): nothing to find there.
    d->Tap({452.0f / 3, 360 - 370.0f / 3});
    EXPECT_EQ(Text().find("candle! Good"), std::string::npos);
    ASSERT_TRUE(Until([&] { return Clip() == "narration/search_3.ogg"; }, 900));
    ASSERT_TRUE(Until([&] { return Clip().empty(); }, 600));
    d->Frames(4 * 30);
    EXPECT_FALSE(Throbbing()) << "the wand is still to find";
    EXPECT_FALSE(book->m_bHaveShownHint);

    ASSERT_TRUE(d->Click("WandButton"));
    EXPECT_EQ(Override(), "FoundWand");
    EXPECT_FALSE(book->m_QueuedNarrationContainer);
    ASSERT_TRUE(Until([&] { return Clip() == "narration/search_wand.ogg"; }, 12));
    ASSERT_TRUE(Until([&] { return Throbbing(); }, 300));
    EXPECT_TRUE(Clip().empty());
    EXPECT_EQ(Override(), "FoundWand") << "nothing follows the wand";
    TurnWith("NextPageButton", PageId("FARMER_1"));
}

// A whole morning from the map: each showing speaks the next narration, the
// hero stands where he last went, and the places done lose their people and
// button and go grey; after the third place comes the frustration page, and
// paging back from it to the map starts the day over.
TEST_F(SearchAndMapBookTest, ReadAndPlayTheMapFollowsTheMorning) {
    OpenAt("ReadAndPlayButton", PageId("SEARCH"));
    ASSERT_TRUE(d->Click("WandButton"));
    TurnWith("NextPageButton", PageId("MAP"));
    Map* m = Map::g_Inst.Get();
    ASSERT_NE(m, nullptr);

    struct Showing {
        const char* after;
        bool farm, florist, shop;
        const char* stall;
        const char* shopPicture;
        TheBook::TOBBIN_LOCATION_ON_MAP mark;
        const char* element;
        const char* clip;
    };
    using T = TheBook::TOBBIN_LOCATION_ON_MAP;
    auto check = [&](const Showing& w) {
        SCOPED_TRACE(w.after);
        EXPECT_EQ(Shown(m->m_FarmerSprite), w.farm);
        EXPECT_EQ(Shown(m->m_SheepSprite), w.farm);
        EXPECT_EQ(Shown(m->m_FarmButton), w.farm);
        EXPECT_EQ(Shown(m->m_FloristSprite), w.florist);
        EXPECT_EQ(Shown(m->m_FloristButton), w.florist);
        EXPECT_EQ(Shown(m->m_ShopKeeperSprite), w.shop);
        EXPECT_EQ(Shown(m->m_ShopButton), w.shop);
        EXPECT_EQ(m->m_FlowerStallImage->GetSprite()->Name(), w.stall);
        EXPECT_EQ(m->m_ShopImage->GetSprite()->Name(), w.shopPicture);
        const Vec3 hero = m->m_TobbinSprite->GetTransform().Position();
        const Vec3 mark = m->m_TobbinLocations[static_cast<size_t>(w.mark)]->Position();
        EXPECT_NEAR(hero.x, mark.x, 1e-3f);
        EXPECT_NEAR(hero.y, mark.y, 1e-3f);
        EXPECT_EQ(Override(), w.element);
        EXPECT_TRUE(Until([&] { return Clip() == w.clip; }, 12));
        EXPECT_NE(book->GetPage(PageId("MAP")), nullptr);
        EXPECT_EQ(MyCanvas::g_Inst->m_MapScreenBackgroudImage->GetSprite(), book->GetPage(PageId("MAP"))->m_PageImage);
    };
    check({"the first showing", true, true, true, "flower_stall", "shop", T::HOME, "Narration1", "narration/map_1.ogg"});

    // Each place: its button, on to its last page (which records the visit), and on.
    auto visit = [&](const char* button, PID first, PID last, PID then) {
        TurnWith(button, first);
        book->RequestTurnToPage(last, true);
        Turned(last);
        TurnWith("NextPageButton", then);
    };
    visit("FloristButton", PageId("FLORIST_1"), PageId("FLORIST_2"), PageId("MAP"));
    check({"the florist", true, false, true, "flower_stall_grey", "shop", T::FLORIST, "Narration2",
           "narration/map_2.ogg"});
    visit("ShopButton", PageId("SHOP_ARRIVAL"), PageId("SHOP_2"), PageId("MAP"));
    check({"the florist and the shop", true, false, false, "flower_stall_grey", "shop_grey", T::SHOP, "Narration3",
           "narration/map_3.ogg"});
    d->Frames(10);
    WriteActual(Screen(), "e2e_activities", "map-after-two.png");
    visit("FarmButton", PageId("FARMER_1"), PageId("FARMER_2"), PageId("STAMP_FRUSTRATION"));

    book->TurnToPrevPage();
    Turned(PageId("MAP"));
    check({"paging back with all three done", true, true, true, "flower_stall", "shop", T::HOME, "Narration1",
           "narration/map_1.ogg"});
    EXPECT_FALSE(book->HaveVisited(TheBook::MAP_LOCATIONS::FARM));
}

} // namespace
} // namespace pb::test
