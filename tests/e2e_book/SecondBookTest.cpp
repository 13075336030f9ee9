// The second book of content/ (content/lantern): a book made of data only,
// built by the same content build and read by the same executable. Its own
// pages are toured and photographed, and the search it reuses in its garden
// is played with its own things, words and picture.
#include "activities/SearchPage.h"
#include "book/NextPageButton.h"
#include "narration/NarrationElement.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Image.h"
#include "platform/ui/Text.h"
#include "support/BookDriver.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>

namespace pb::test {
namespace {

namespace fs = std::filesystem;
using PID = TheBook::PAGE_ID;

// The tour's pictures of the second book: each page of its list, in order, and
// each of them its own picture (a page left on the screen of the one before
// would repeat it).
TEST(SecondBookTest, TheTourPhotographsEveryPageOfItsOwnList) {
    const TempFolder dir{"pb-lantern-tour"};
    int code = -1;
    const std::string out = RunCommand("cd " + dir.String() + " && " + PB_BINARY_DIR +
                                           "/picturebook --headless --dt 0.1 --content " + PB_BINARY_DIR + "/lantern 2>&1",
                                       code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("tour: 6 pages photographed into picturebook-tour/"), std::string::npos) << out;
    EXPECT_EQ(out.find("error: "), std::string::npos) << out;
    EXPECT_EQ(out.find("warning: "), std::string::npos) << out;
    const std::vector<std::string> pages = {"TITLE", "DUSK", "GARDEN", "LIGHT", "HILL", "GOODNIGHT"};
    std::vector<Image> shots;
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string name = (i < 10 ? "0" : "") + std::to_string(i) + "-" + pages[i] + ".png";
        std::string error;
        shots.push_back(Image::Load((dir / "picturebook-tour" / name).string(), error));
        ASSERT_FALSE(shots.back().Empty()) << name << ": " << error;
        EXPECT_EQ(shots.back().Width(), 1280) << name;
    }
    for (size_t i = 1; i < shots.size(); ++i) {
        long differ = 0;
        for (int y = 0; y < shots[i].Height(); y += 8)
            for (int x = 0; x < shots[i].Width(); x += 8) {
                const Rgba8 a = shots[i].Pixel(x, y), b = shots[i - 1].Pixel(x, y);
                differ += a.r != b.r || a.g != b.g || a.b != b.b;
            }
        EXPECT_GT(differ, shots[i].Width() * shots[i].Height() / 64 / 2) << pages[i] << " looks like " << pages[i - 1];
    }
}

class SecondBookSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = std::make_unique<BookDriver>(640, 360, "", "", false, [](EngineConfig& c) {
            c.contentRoot = std::string(PB_BINARY_DIR) + "/lantern";
        });
        ASSERT_TRUE(d->started());
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(PID::TITLE) && d->Book()->m_TitlePage; }, 60));
        book = d->Book();
    }
    std::string Text() const {
        std::string t = book->m_TheTextBoxTextElement->GetText();
        for (const std::string tag : {"<color=#345adc>", "</color>"})
            if (size_t at = t.find(tag); at != std::string::npos) t.erase(at, tag.size());
        if (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    }
    std::string Clip() const {
        const AudioSource* s = book->m_NarrationAudioSource.Get();
        return s && s->IsPlaying() && s->Clip() ? s->Clip()->Name() : std::string();
    }
    std::unique_ptr<BookDriver> d;
    TheBook* book = nullptr;
};

// Reading and playing: the first page is the book's own, the garden is its
// search (four things and the lantern, each answered with its own words and
// clip), and the lantern found lets the book go on to the page after it.
TEST_F(SecondBookSearchTest, TheGardenIsSearchedWithItsOwnThingsAndWords) {
    ASSERT_TRUE(d->Click("ReadAndPlayButton"));
    ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn("DUSK"); }, 150));
    ASSERT_TRUE(d->ReadOnTo("GARDEN"));
    SearchPage* s = SearchPage::g_Inst.Get();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Text(), "It is getting dark! Can you help Nell look for her lantern?");
    struct Thing {
        const char* button;
        const char* clip;
        const char* text;
    };
    const Thing things[] = {
        {"CandleButton", "narration/garden_can.ogg", "A watering can, for the flowers. But it is not a lantern."},
        {"PotionButton", "narration/garden_wool.ogg", "A ball of wool! Granny was knitting. But it is not a lantern."},
        {"SpellBookButton", "narration/garden_cup.ogg", "A teacup, full of rain. But it is not a lantern."},
        {"PantsButton", "narration/garden_snail.ogg", "A snail! Hello, snail. You are not a lantern, are you?"},
        {"WandButton", "narration/garden_lantern.ogg", "The lantern! Hooray! It was behind the flower pot."}};
    for (const Thing& t : things) {
        SCOPED_TRACE(t.button);
        ASSERT_TRUE(d->Click(t.button));
        EXPECT_EQ(Text(), t.text);
        EXPECT_TRUE(d->RunUntil([&] { return Clip() == t.clip; }, 12));
    }
    EXPECT_FALSE(s->m_SearchingButtonWand->IsActiveSelf());
    ASSERT_TRUE(d->RunUntil([&] { return book->m_NextPageButtonScript->IsThrobbing(); }, 60 * 30))
        << "the garden's story read, the next page is offered";
    EXPECT_EQ(book->GetCurrPage()->GetNextPageID(), PageId("LIGHT"));
    for (const Debug::Line& l : Debug::Lines()) EXPECT_EQ(l.level, Debug::Level::Info) << l.text;
}

} // namespace
} // namespace pb::test
