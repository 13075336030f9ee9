// The text the book's reading is kept as: what it writes reads back the
// same, and a damaged or hand-edited text loses only what is damaged (a
// position whole), each problem named by its place.
#include "book/SavedReading.h"
#include "platform/data/ContentErrors.h"

#include "support/EngineFixture.h"
#include "support/PageIds.h"
#include <gtest/gtest.h>

namespace pb {
namespace {

using PID = TheBook::PAGE_ID;
using Mode = TheBook::BOOK_MODE;
using Hero = TheBook::TOBBIN_LOCATION_ON_MAP;

// Pages are named as the book names them: a small book of its own.
class SavedReadingTest : public test::EngineFixture {
protected:
    // The base fixture is set up first, then the small book, so its page names exist before a test
    // body uses them. The parameter lists further down are built outside any fixture, which is why
    // they hold pages only as text.
    void SetUp() override {
        EngineFixture::SetUp();
        // The order matters: the cases below expect the first page, TITLE, and the last, CREDITS,
        // to be refused as places to go on from. SHOP_9 must stay out of the list, as one case
        // needs an unknown name.
        WriteBook({"TITLE", "BED", "MAP", "SHOP_1", "LAUGHING", "CREDITS"});
    }
};

// Speed and text size keep their defaults here; the round trip sets those two separately.
SavedReading Reading(bool words, bool voice, std::optional<SavedReading::Position> p) {
    SavedReading r;
    r.wantText = words;
    r.wantVoice = voice;
    r.position = p;
    return r;
}

// Writes each reading to text, reads it back and compares the whole value, so neither direction
// may drop or change a field. The readings are built in the body because their page ids need the
// book from SetUp.
TEST_F(SavedReadingTest, WhatIsWrittenReadsBackTheSame) {
    const SavedReading readings[] = {
        SavedReading{},
        Reading(false, true, SavedReading::Position{test::PageId("SHOP_1"), Mode::READ_AND_PLAY, {true, false, true}, Hero::SHOP}),
        Reading(true, false, SavedReading::Position{test::PageId("LAUGHING"), Mode::READ_ONLY, {true, true, true}, Hero::FLORIST}),
        [] {
            // Neither value is the default (100 and NORMAL), so losing one on the way changes what
            // comes back.
            SavedReading r;
            r.readingSpeed = 85;
            r.textSize = TextBoxLayout::TEXT_SIZE::LARGE;
            return r;
        }(),
    };
    for (const SavedReading& r : readings) {
        // A new list for each reading, so a problem in one is not counted against the next.
        ContentErrors problems;
        const std::string text = r.ToText();
        EXPECT_EQ(SavedReading::FromText(text, "settings.json", problems), r) << text;
        // The streamed message is evaluated only on failure, when the list has a front to print.
        EXPECT_TRUE(problems.IsEmpty()) << problems.List().front().ToString();
    }
}

// A bare member without outer braces or a trailing comma, to be placed last in an object. MAP is
// neither the first nor the last page, so it is accepted.
constexpr const char* GOOD_POSITION =
    R"("position": {"page": "MAP", "mode": "READ_AND_PLAY", "visited": {"FARM": true, "FLORIST": false, "SHOP": false}, "heroOnMap": "FARM"})";

// One text and what must survive it. Speed and size come last with defaults, so only cases about
// them need to name them. The problem must not be null, since the test reads its first character.
struct TextCase {
    const char* name;
    std::string text;
    bool words, voice, position; // what is kept
    const char* problem;          // "" for none
    int speed = 100;
    TextBoxLayout::TEXT_SIZE size = TextBoxLayout::TEXT_SIZE::NORMAL;
};

class DamagedTextTest : public SavedReadingTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DamagedTextTest, KeepsWhatCanBeReadAndNamesWhatCannot) {
    const TextCase& c = GetParam();
    ContentErrors problems;
    const SavedReading r = SavedReading::FromText(c.text, "settings.json", problems);
    EXPECT_EQ(r.wantText, c.words);
    EXPECT_EQ(r.wantVoice, c.voice);
    // Only the presence of a position is checked here; its contents are compared in the round
    // trip.
    EXPECT_EQ(r.position.has_value(), c.position);
    EXPECT_EQ(r.readingSpeed, c.speed);
    EXPECT_EQ(r.textSize, c.size);
    // An empty string starts with its terminator, which counts as false, so "" takes the branch
    // that expects no problem.
    if (*c.problem) {
        // ASSERT leaves the test here on an empty list, before front() is called on it.
        ASSERT_FALSE(problems.IsEmpty());
        EXPECT_NE(problems.List().front().ToString().find(c.problem), std::string::npos) << problems.List().front().ToString();
    } else {
        EXPECT_TRUE(problems.IsEmpty()) << problems.List().front().ToString();
    }
}

// Opens the object and ends in a comma, so a case must add at least one member and the closing
// brace. Being a std::string, it lets raw literals be joined with +.
const std::string V = R"({"version": 1, )";

// Malformed text, a non-object or another version loses everything: AnotherVersion says words
// false, yet the default true is expected. Otherwise the loss is local: speed 50 falls back to 100
// while LARGE is kept, but one bad or missing part drops the whole position. A switch left out is
// no problem and reads as true. The case names become test names, so they must be unique and hold
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Texts, DamagedTextTest,
    ::testing::Values(
        TextCase{"AllThere", V + R"("words": false, "voice": false, )" + GOOD_POSITION + "}", false, false, true, ""},
        TextCase{"NoPositionIsNoProblem", V + R"("words": false, "voice": true})", false, true, false, ""},
        TextCase{"Empty", "", true, true, false, "settings.json: line 1, column 1: malformed JSON"},
        TextCase{"TruncatedMidValue", V + R"("words": false, "voice": tr)", true, true, false, "malformed JSON"},
        TextCase{"NotAnObject", "[1, 2]", true, true, false, "expected an object"},
        TextCase{"AnotherVersion", R"({"version": 2, "words": false})", true, true, false, "/version: expected 1"},
        TextCase{"WordsOfTheWrongType", V + R"("words": "no", "voice": false, )" + GOOD_POSITION + "}", true, false,
                 true, "/words: expected true or false"},
        TextCase{"AnUnknownPage", V + R"("words": false, "position": {"page": "SHOP_9", "mode": "READ_ONLY", "visited": {"FARM": false, "FLORIST": false, "SHOP": false}, "heroOnMap": "HOME"}})",
                 false, true, false, "/position/page: unknown name \"SHOP_9\""},
        TextCase{"TheTitleIsNoPlaceToGoOnFrom", V + R"("position": {"page": "TITLE", "mode": "READ_ONLY", "visited": {"FARM": false, "FLORIST": false, "SHOP": false}, "heroOnMap": "HOME"}})",
                 true, true, false, "\"TITLE\" is not a page to go on from"},
        TextCase{"NorTheLastPage", V + R"("position": {"page": "CREDITS", "mode": "READ_ONLY", "visited": {"FARM": false, "FLORIST": false, "SHOP": false}, "heroOnMap": "HOME"}})",
                 true, true, false, "\"CREDITS\" is not a page to go on from"},
        TextCase{"TheCountIsNoMode", V + R"("position": {"page": "BED", "mode": "NUM_MODES", "visited": {"FARM": false, "FLORIST": false, "SHOP": false}, "heroOnMap": "HOME"}})",
                 true, true, false, "/position/mode: unknown name \"NUM_MODES\""},
        TextCase{"AVisitMissing", V + R"("position": {"page": "BED", "mode": "READ_ONLY", "visited": {"FARM": false, "SHOP": false}, "heroOnMap": "HOME"}})",
                 true, true, false, "/position/visited: no \"FLORIST\""},
        TextCase{"AVisitOfTheWrongType", V + R"("position": {"page": "BED", "mode": "READ_ONLY", "visited": {"FARM": 1, "FLORIST": false, "SHOP": false}, "heroOnMap": "HOME"}})",
                 true, true, false, "/position/visited/FARM: expected true or false"},
        TextCase{"ASlowerSpeedAndLargeWords", V + R"("readingSpeed": 70, "textSize": "LARGE"})", true, true, false, "", 70,
                 TextBoxLayout::TEXT_SIZE::LARGE},
        TextCase{"ASpeedNotOffered", V + R"("readingSpeed": 50, "textSize": "LARGE"})", true, true, false,
                 "/readingSpeed: expected 100, 85 or 70", 100, TextBoxLayout::TEXT_SIZE::LARGE},
        TextCase{"ASpeedOfTheWrongType", V + R"("readingSpeed": "slow"})", true, true, false,
                 "/readingSpeed: expected 100, 85 or 70"},
        TextCase{"AnUnknownSize", V + R"("readingSpeed": 85, "textSize": "HUGE"})", true, true, false,
                 "/textSize: unknown name \"HUGE\"", 85},
        TextCase{"NoHero", V + R"("position": {"page": "BED", "mode": "READ_ONLY", "visited": {"FARM": false, "FLORIST": false, "SHOP": false}}})",
                 true, true, false, "/position: no \"heroOnMap\""}),
    [](const ::testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace pb
