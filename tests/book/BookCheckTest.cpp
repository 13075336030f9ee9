// The content checker's book checks on a small book with one of each fault.
#include "platform/app/ContentCheck.h"
#include "support/EngineFixture.h"

namespace pb {
namespace {

class BookCheckTest : public test::EngineFixture {
protected:
    std::string Problems() {
        std::string all;
        const ContentErrors errors = ContentCheck::Run();
        for (auto& e : errors.List()) all += e.ToString() + "\n";
        return all;
    }
    void Book(const std::string& bedFields, const std::string& bedChildren = "") {
        WriteFile("book.json", R"({"startScene": "Main"})");
        WriteScene("Main", R"({"objects": [{"name": "Title", "components": [{"type": "Page", "fields": {
            "m_ThisPageID": "TITLE", "m_NextPage": "_PAGE_COUNT_", "m_NextPageButtonWithText": "NONE",
            "m_NextPageButtonNoText": "NONE"}}]}]})");
        WriteScene("Bed", R"({"objects": [{"name": "Bed", "components": [{"type": "Page", "fields": {"m_ThisPageID": "BED", )" +
                              bedFields + R"(}}], "children": [)" + bedChildren + "]}]}");
        WriteScene("Credits", R"({"objects": [{"name": "Credits", "components": [{"type": "Page", "fields": {
            "m_ThisPageID": "CREDITS", "m_PrevPage": "BED", "m_NextPage": "_PAGE_COUNT_",
            "m_NextPageButtonWithText": "NONE", "m_NextPageButtonNoText": "NONE"}}]}]})");
    }
};

TEST_F(BookCheckTest, AGoodSmallBookPasses) {
    Book(R"("m_NextPage": "CREDITS")");
    EXPECT_EQ(Problems(), "");
}

TEST_F(BookCheckTest, EachFaultIsNamedWithItsFileAndPlace) {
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
    EXPECT_NE(p.find("the READ_ONLY story never reaches CREDITS"), std::string::npos) << p;
    EXPECT_NE(p.find("scenes/Credits.json: Credits: CREDITS is reached in neither mode"), std::string::npos) << p;
}

TEST_F(BookCheckTest, APageTurnedToWithoutAScene) {
    Book(R"("m_NextPage": "TREE")");
    const std::string p = Problems();
    EXPECT_NE(p.find("the READ_AND_PLAY story turns to TREE, which no scene holds"), std::string::npos) << p;
}

} // namespace
} // namespace pb
