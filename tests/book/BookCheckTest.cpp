// The content checker's book checks on a small book of three pages: the page
// list against the scenes, narration times, hotspots, the page graph and the
// places for words, each fault once, and nothing said that follows from a
// fault already reported.
#include "platform/app/ContentCheck.h"
#include "support/EngineFixture.h"
#include <algorithm>

namespace pb {
namespace {

// Writes a small valid book, lets each test spoil one part of it, and compares the checker's
// messages as text.
class BookCheckTest : public test::EngineFixture {
protected:
    // One line for each error, so an empty string means that the checker found nothing and Lines
    // gives the number of errors.
    std::string Problems() {
        std::string all;
        const ContentErrors errors = ContentCheck::Run();
        for (auto& e : errors.List()) all += e.ToString() + "\n";
        return all;
    }
    static int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }
    // TITLE (in Main, with the book), BED and END; BED's fields and children as given.
    void Book(const std::string& bedFields, const std::string& bedChildren = "",
              const std::string& pages = R"({"name": "TITLE", "scene": "Main"}, {"name": "BED", "scene": "Bed"},
                                            {"name": "END", "scene": "End"})") {
        // The page list goes in between the brackets as it stands, so a case may pass entries that
        // are wrong in any way the JSON syntax allows.
        WriteFile("book.json", R"({"startScene": "Main", "pages": [)" + pages + "]}");
        // TITLE names no next page; the way into the story is TheBook's m_FirstPage. Only BED has
        // a text box here, which the test of a page with words relies on.
        WriteScene("Main", R"({"objects": [{"id": "title", "name": "Title", "components": [{"type": "Page", "fields": {
            "m_ThisPageID": "TITLE", "m_NextPage": "_PAGE_COUNT_", "m_NextPageButtonWithText": "NONE",
            "m_NextPageButtonNoText": "NONE"}}]},
          {"name": "Book", "components": [{"type": "TheBook", "fields": {"m_TitlePage": "#title",
             "m_FirstPage": "BED", "m_aPageTextBoxes": {"BED": "#slot"}}}]},
          {"id": "slot", "name": "Slot", "rect": {}}]})");
        // bedFields follows a comma and so must hold at least one member, while bedChildren may be
        // empty.
        WriteScene("Bed", R"({"objects": [{"name": "Bed", "components": [{"type": "Page", "fields": {"m_ThisPageID": "BED", )" +
                              bedFields + R"(}}], "children": [)" + bedChildren + "]}]}");
        WriteScene("End", R"({"objects": [{"name": "End", "components": [{"type": "Page", "fields": {
            "m_ThisPageID": "END", "m_PrevPage": "BED", "m_NextPage": "_PAGE_COUNT_",
            "m_NextPageButtonWithText": "NONE", "m_NextPageButtonNoText": "NONE"}}]}]})");
    }
};

// The base for the other tests: with no message from the book as it stands, a message there comes
// from the part that the test changed.
TEST_F(BookCheckTest, AGoodSmallBookPasses) {
    Book(R"("m_NextPage": "END")");
    EXPECT_EQ(Problems(), "");
}

TEST_F(BookCheckTest, EachFaultIsNamedWithItsFileAndPlace) {
    // Line has three words but two times. Back steps from 0.5 down to 0.2 at index 1. Clock ends
    // at x = 2000 in a picture 1920 wide, though its height fits. BED has no next page and does
    // not set its next buttons to NONE, and with that link gone nothing leads to END.
    Book(R"("m_NextPage": "_PAGE_COUNT_")",
         R"({"name": "Line", "components": [{"type": "NarrationElement", "fields": {
               "m_TheText": "one two three", "m_WordStartTimes": [0, 0.5]}}]},
            {"name": "Back", "components": [{"type": "NarrationElement", "fields": {
               "m_TheText": "a b", "m_WordStartTimes": [0.5, 0.2]}}]},
            {"name": "Clock", "components": [{"type": "PageSoundEffect", "fields": {
               "m_TopLeftTextureCoords": [1800, 900], "m_BottomRightTextureCoords": [2000, 1000], "m_TextureSize": [1920, 1080]}}]})");
    const std::string p = Problems();
    EXPECT_NE(p.find("scenes/Bed.json: Bed/Line: 2 word start times for a text of 3 words"), std::string::npos) << p;
    EXPECT_NE(p.find("scenes/Bed.json: Bed/Back: word start times go back at word 1"), std::string::npos) << p;
    EXPECT_NE(p.find("scenes/Bed.json: Bed/Clock: hotspot (1800"), std::string::npos) << p;
    EXPECT_NE(p.find("is not inside its picture of 1920"), std::string::npos) << p;
    EXPECT_NE(p.find("scenes/Bed.json: Bed: BED offers a next-page button but has no next page"), std::string::npos) << p;
    EXPECT_NE(p.find("scenes/End.json: End: END is reached in neither mode"), std::string::npos) << p;
    // Six searches but five messages, as the two about the hotspot match parts of the same line.
    EXPECT_EQ(Lines(p), 5) << p;
}

TEST_F(BookCheckTest, AStoryThatNeverEndsIsNamed) {
    // BED names itself as its next page, so following the links goes round without end. The fault
    // is reported once for each mode, and other messages are not ruled out here.
    Book(R"("m_NextPage": "BED", "m_PrevPage": "END")");
    const std::string p = Problems();
    EXPECT_NE(p.find("scenes: the READ_ONLY story never comes to a last page"), std::string::npos) << p;
    EXPECT_NE(p.find("scenes: the READ_AND_PLAY story never comes to a last page"), std::string::npos) << p;
}

// The page list and the scenes must agree; each disagreement is one message.
struct ListCase {
    // Becomes the test's name, so it must be unique and made of letters and digits only.
    const char* what;
    // The whole page list without its brackets, in place of Book's default.
    const char* pages;
    const char* expect;
};
// Takes WithParamInterface rather than TestWithParam, which would bring in a second
// ::testing::Test base beside the fixture's own.
class PageListCheck : public BookCheckTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(PageListCheck, OneMessage) {
    // The scenes are the same good ones in every case; only the list in book.json differs.
    Book(R"("m_NextPage": "END")", "", GetParam().pages);
    const std::string p = Problems();
    EXPECT_NE(p.find(GetParam().expect), std::string::npos) << p;
    // The count matters as much as the text: a wrong entry for BED must not also bring complaints
    // about its scene or about the pages after it.
    EXPECT_EQ(Lines(p), 1) << p;
}

// Places in the messages count from zero, so /pages/1 is BED, the second entry, and /pages/3 is
// the one added after END.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageListCheck,
    ::testing::Values(
        ListCase{"SceneMissing",
                 R"({"name": "TITLE", "scene": "Main"}, {"name": "BED", "scene": "Bedd"}, {"name": "END", "scene": "End"})",
                 "book.json: /pages/1/scene: no scene \"Bedd\" in scenes/ (did you mean \"Bed\"?)"},
        ListCase{"PagesSwapped",
                 R"({"name": "TITLE", "scene": "Main"}, {"name": "BED", "scene": "End"}, {"name": "END", "scene": "End"})",
                 "scenes/Bed.json: Bed: page BED is here, but book.json /pages/1 puts it in scenes/End.json"},
        ListCase{"KeyMistyped",
                 R"({"name": "TITLE", "scene": "Main"}, {"name": "BED", "scen": "Bed"}, {"name": "END", "scene": "End"})",
                 "book.json: /pages/1/scen: unknown key \"scen\" (did you mean \"scene\"?)"},
        ListCase{"NameTwice",
                 R"({"name": "TITLE", "scene": "Main"}, {"name": "BED", "scene": "Bed"}, {"name": "END", "scene": "End"},
                    {"name": "BED", "scene": "Bed"})",
                 "book.json: /pages/3/name: a second page \"BED\" (the first is /pages/1)"},
        ListCase{"NotAName",
                 R"({"name": "TITLE", "scene": "Main"}, {"name": "BED", "scene": "Bed"}, {"name": "END", "scene": "End"},
                    {"name": "my page", "scene": "Mine"})",
                 "book.json: /pages/3/name: \"my page\" cannot name a page"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(BookCheckTest, AWrongPageNameInTheGraphIsOneMessageWithTheNearestName) {
    // With the link broken, BED has no usable next page and END cannot be reached. Both would be
    // messages of their own, as in the test of each fault, but here they only follow from the
    // wrong name, so the whole output is compared.
    Book(R"("m_NextPage": "ENDD")");
    const std::string p = Problems();
    EXPECT_EQ(p, "scenes/Bed.json: /objects/0/components/0/fields/m_NextPage: no page \"ENDD\" in book.json /pages "
                 "(did you mean \"END\"?)\n");
}

TEST_F(BookCheckTest, APageWhoseTypeIsMistypedIsOneMessage) {
    Book(R"("m_NextPage": "END")");
    // Replaces the End scene that Book has just written, so it must come after that call. The
    // button's hook and the container's list both point at the object whose only component has the
    // mistyped type, and END is now on no page. None of this may add a message.
    WriteScene("End", R"({"objects": [{"id": "end", "name": "End", "components": [{"type": "Pgae", "fields": {"m_ThisPageID": "END"}}]},
        {"name": "Sound", "components": [{"type": "PageSoundEffect", "fields": {"m_TextureSize": [4, 4]}}]},
        {"name": "Hook", "components": [{"type": "Button", "fields": {"m_OnClick": [{"target": "#end", "method": "Unload"}]}}]},
        {"name": "Ref", "components": [{"type": "NarrationContainer", "fields": {"m_Elements": ["#end"]}}]}]})");
    const std::string p = Problems();
    EXPECT_EQ(p, "scenes/End.json: /objects/0/components/0/type: unknown type \"Pgae\" (did you mean \"Page\"?)\n");
}

TEST_F(BookCheckTest, APageWithWordsNeedsAPlaceForThem) {
    Book(R"("m_NextPage": "END")");
    // A container named by the page is enough to make it a page with words, even though this one
    // lists no elements. Book gives a text box to BED only, so END has none.
    WriteScene("End", R"({"objects": [{"name": "End", "components": [{"type": "Page", "fields": {
            "m_ThisPageID": "END", "m_PrevPage": "BED", "m_NextPage": "_PAGE_COUNT_", "m_NarrationContainer": "#words",
            "m_NextPageButtonWithText": "NONE", "m_NextPageButtonNoText": "NONE"}}],
          "children": [{"id": "words", "name": "Words", "components": [{"type": "NarrationContainer"}]}]}]})");
    const std::string p = Problems();
    EXPECT_EQ(p, "scenes/End.json: End: END has words but no place to show them: TheBook's m_aPageTextBoxes has no \"END\"\n");
}

} // namespace
} // namespace pb
