// The demo book's passages as the reader sees them: every page of the story
// has its container, its whole-page clip, and passages that fit the text box.
#include "BookRun.h"
#include "book/TheBook.h"
#include "platform/ui/Text.h"
#include <filesystem>
#include <fstream>

namespace pb {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

struct PageText {
    std::string scene;
    bool hasContainer = false, hasPageClip = false;
    std::vector<std::string> texts; // every element's, the hint's included
};

std::vector<PageText> BuiltPages() {
    std::vector<PageText> pages;
    for (const auto& e : fs::directory_iterator(fs::path(PB_BINARY_DIR) / "book" / "scenes")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("Page_", 0) != 0) continue;
        PageText p;
        p.scene = name;
        json scene = json::parse(std::ifstream(e.path()));
        test::ForEachObject(scene, [&](const json& o) {
            if (!o.contains("components")) return;
            for (const json& c : o["components"]) {
                const json& f = c.contains("fields") ? c["fields"] : json::object();
                if (c["type"] == "NarrationElement") p.texts.push_back(f.value("m_TheText", ""));
                if (c["type"] == "Page") {
                    p.hasContainer = f.contains("m_NarrationContainer") && !f["m_NarrationContainer"].is_null();
                    p.hasPageClip = f.contains("m_Narration") && !f["m_Narration"].is_null();
                }
            }
        });
        pages.push_back(std::move(p));
    }
    return pages;
}

using PassagesTest = test::BookRun;

// Laid out in the real text box at 1280×720: at most two lines, inside the box.
TEST_F(PassagesTest, EveryPageIsNarratedAndEveryPassageFitsTheTextBox) {
    const std::vector<PageText> pages = BuiltPages();
    // Every page the book lists but the title, which lives in the main scene.
    const json list = json::parse(std::ifstream(fs::path(PB_BINARY_DIR) / "book" / "book.json"))["pages"];
    ASSERT_EQ(pages.size(), list.size() - 1);
    StartBook("", 1280, 720);
    TheBook* book = TheBook::g_Inst.Get();
    book->m_TheTextBox->SetActive(true);
    Text* text = book->m_TheTextBoxTextElement.Get();
    int passages = 0, mostLines = 0;
    for (const PageText& p : pages) {
        if (p.scene == "Page_Credits.json") continue; // the credits are not read
        EXPECT_TRUE(p.hasContainer) << p.scene;
        EXPECT_TRUE(p.hasPageClip) << p.scene;
        EXPECT_FALSE(p.texts.empty()) << p.scene;
        for (const std::string& t : p.texts) {
            text->SetText(t);
            Frame();
            TextBlock& b = text->Block();
            EXPECT_LE(b.LineCount(), 2) << p.scene << ": " << t;
            EXPECT_LE(b.ContentSize().y, b.GetRect().height) << p.scene << ": " << t;
            EXPECT_LE(b.ContentSize().x, b.GetRect().width) << p.scene << ": " << t;
            ++passages;
            mostLines = std::max(mostLines, b.LineCount());
        }
    }
    EXPECT_GT(passages, 55);
    EXPECT_EQ(mostLines, 2) << "the long passages take both lines";
}

} // namespace
} // namespace pb
