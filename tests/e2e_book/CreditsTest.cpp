// The real book's credits page: laid out on every shape of screen with
// nothing overlapping or cut and its links labelled; each link behind the
// grown-up check; and of book.json's web addresses only ordinary web pages
// are ever opened (through --check and a headless click alike).
#include "book/BookKeys.h"
#include "narration/GrownUpCheck.h"
#include "platform/app/Application.h"
#include "platform/app/BookManifest.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CameraDisplay.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/Text.h"
#include "support/BookDriver.h"
#include "support/TempFolder.h"
#include <nlohmann/json.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace pb::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using PID = TheBook::PAGE_ID;

// Drives the real book in-process and measures or taps the objects found under this path prefix. A
// test first calls Open, which starts the driver, optionally swaps the manifest and turns to the
// credits; Find, Tap and Answer then work on that running page. Opened reads the driver's log, so
// what went to the opener is judged by its log lines. The address tests also run the picturebook
// executable on a small book, so that its checker and the running book are held to the same table.
const char* const CREDITS = "Book/Canvases/Credits/";

// Where a user-interface object is on the screen (pixels from the bottom-left).
Rect ScreenRectOf(const GameObject& go) {
    const RectTransform* rt = go.GetComponent<RectTransform>();
    const Canvas* canvas = nullptr;
    // The walk goes on to the top of the hierarchy, so a nested canvas is passed over and the
    // outermost root canvas found is the one whose camera is used.
    for (const Transform* t = &go.GetTransform(); t; t = t->Parent())
        if (const Canvas* c = t->GetGameObject()->GetComponent<Canvas>(); c && c->IsRootCanvas()) canvas = c;
    // An object without a RectTransform, or with no root canvas above it, gets a default Rect
    // rather than a failure.
    if (!rt || !canvas) return {};
    Vec3 corners[4];
    rt->GetWorldCorners(corners);
    // Corners 0 and 2 are diagonally opposite, so two projections are enough. The minimum and the
    // absolute difference keep the width and height positive even if the corners come out swapped.
    const Vec2 a = RectTransformUtility::WorldToScreenPoint(canvas->EventCamera(), corners[0]);
    const Vec2 b = RectTransformUtility::WorldToScreenPoint(canvas->EventCamera(), corners[2]);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

bool Inside(const Rect& inner, const Rect& outer, float slack = 0.5f) {
    return inner.XMin() >= outer.XMin() - slack && inner.XMax() <= outer.XMax() + slack &&
           inner.YMin() >= outer.YMin() - slack && inner.YMax() <= outer.YMax() + slack;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: 0 to 100
// beside 100 to 200 fails on 100 < 100. There is no slack here, unlike in Inside.
bool Overlap(const Rect& a, const Rect& b) {
    return a.XMin() < b.XMax() && b.XMin() < a.XMax() && a.YMin() < b.YMax() && b.YMin() < a.YMax();
}

std::string Str(const Rect& r) {
    return "(" + std::to_string(r.XMin()) + ", " + std::to_string(r.YMin()) + ") - (" + std::to_string(r.XMax()) + ", " +
           std::to_string(r.YMax()) + ")";
}

// Every glyph of the text inside the text's own rectangle: nothing cut.
::testing::AssertionResult WhollyShown(Text& text) {
    TextBlock& block = text.Block();
    const Rect box = block.GetRect();
    // Without this check an empty text would pass, as the loop below would have no glyph to
    // refuse.
    if (block.Glyphs().empty()) return ::testing::AssertionFailure() << text.GetGameObject()->Name() << " shows nothing";
    // Glyph and box are both in the text block's own space, so no canvas or camera is needed. The
    // first glyph more than one unit outside ends the loop, and the message quotes up to 12
    // characters from there to show where the text was cut.
    for (const TextBlock::PlacedGlyph& g : block.Glyphs())
        if (!Inside(g.rect, box, 1.0f))
            return ::testing::AssertionFailure() << text.GetGameObject()->Name() << ": \"" << block.PlainText().substr(g.textOffset, 12)
                                                 << "\" at " << Str(g.rect) << " outside " << Str(box);
    return ::testing::AssertionSuccess();
}

// Holds the one running book of a test. Every helper except Open uses the driver without testing
// for null, so Open must have succeeded before any of them is called.
class CreditsTest : public ::testing::Test {
protected:
    // The book is shut down here, while the rest of the fixture is still alive, rather than during
    // member destruction, where m_ManifestProblems would go first.
    void TearDown() override { d.reset(); }

    // The book on its credits page, with book.json's settings replaced by
    // `manifest` when given (as if the book had been made with them).
    void Open(int width, int height, const std::string& manifest = "") {
        // The ASSERT macros need a function returning void, and a failing one leaves Open only,
        // not the test that called it.
        d = std::make_unique<BookDriver>(width, height);
        ASSERT_TRUE(d->started());
        // The replacement is parsed after the driver has started and before the turn to the
        // credits, so the credits page comes up with these settings. Parse must return true even
        // for a refused address: that is reported in m_ManifestProblems and is not a failure to
        // parse.
        if (!manifest.empty()) {
            ASSERT_TRUE(BookManifest::Parse(manifest, m_ManifestProblems));
        }
        // The turn is requested only once the title page is at rest and set on the book, so it
        // does not cut into the start-up.
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(PID::TITLE) && d->Book()->m_TitlePage; }, 60));
        d->Book()->RequestTurnToPage(PageId("CREDITS"), true);
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(PageId("CREDITS")); }, 200));
        d->Frames(2);
    }
    // A missing object is recorded as a failure with the resolver's reason, but null is still
    // returned, so a caller that goes on to use the object asserts on it first.
    GameObject* Find(const std::string& path) const {
        std::string err;
        GameObject* go = ScriptPlayer::ResolveObjectPath(path, err);
        EXPECT_NE(go, nullptr) << err;
        return go;
    }
    GrownUpCheck& Check() const { return *GrownUpCheck::g_Inst.Get(); }
    // Addresses in the order they were logged since the driver started. The prefix "Open URL: " is
    // 10 characters long, so substr(10) leaves the address alone.
    std::vector<std::string> Opened() const {
        std::vector<std::string> v;
        for (const std::string& l : d->LogLines())
            if (l.rfind("Open URL: ", 0) == 0) v.push_back(l.substr(10));
        return v;
    }
    void Tap(Vec2 at) { d->Tap(at); }
    // Answers through the real buttons, numbered 0 to 2. The wrong one is the next after the right
    // one, wrapping round: if 2 is right, button 0 is tapped. The right answer is read anew each
    // time because the question changes.
    void Answer(bool bRight) {
        ASSERT_TRUE(Check().IsAsking());
        const int right = Check().RightAnswer();
        ASSERT_TRUE(d->Click(std::string(CREDITS) + "GrownUpCheck/Answer" + std::to_string(bRight ? right : (right + 1) % 3)));
    }

    std::unique_ptr<BookDriver> d;
    // Filled only when Open is given a manifest; otherwise it stays empty.
    ContentErrors m_ManifestProblems;
};

struct ScreenShape {
    const char* name;
    int width, height;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the raw bytes.
void PrintTo(const ScreenShape& s, std::ostream* os) { *os << s.name; }

class CreditsLayoutTest : public CreditsTest, public ::testing::WithParamInterface<ScreenShape> {};

TEST_P(CreditsLayoutTest, NothingOverlapsOrIsCutAndTheLinksAreLabelled) {
    Open(GetParam().width, GetParam().height);
    const Rect screen{0, 0, static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)};
    // The page may be smaller than the screen. Once it is known to lie on the screen, the objects
    // below need comparing only with the page.
    const Rect page = CameraDisplay::ScreenRect(*d->Book()->m_PageCamera);
    ASSERT_TRUE(Inside(page, screen)) << "the page " << Str(page);
    struct Shown {
        std::string name;
        Rect at;
    };
    std::vector<Shown> shown;
    // The two link buttons carry their text on a child called Label, so they add only their
    // rectangles here and their labels are checked further down. A label lies on its own button
    // and would count as an overlap in this list.
    for (const char* name : {"TitleText", "SubtitleText", "CreditsText", "GrownUpsText", "ProductLinkButton", "MakerLinkButton"}) {
        GameObject* go = Find(std::string(CREDITS) + name);
        ASSERT_NE(go, nullptr);
        ASSERT_TRUE(go->IsActiveInHierarchy()) << name;
        shown.push_back({name, ScreenRectOf(*go)});
        if (Text* t = go->GetComponent<Text>()) {
            EXPECT_TRUE(WhollyShown(*t));
        }
    }
    // These two buttons come from the book itself, not from a path under the credits, yet they
    // share the page and must keep clear of its contents.
    for (const Ref<GameObject>& b : {d->Book()->m_HomeButton, d->Book()->m_PrevPageButton}) {
        ASSERT_TRUE(b->IsActiveInHierarchy()) << b->Name();
        shown.push_back({b->Name(), ScreenRectOf(*b)});
    }
    // Starting j at i + 1 compares each pair once and nothing with itself: eight objects make 28
    // pairs.
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(Inside(shown[i].at, page)) << shown[i].name << " " << Str(shown[i].at) << " leaves the page " << Str(page);
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(Overlap(shown[i].at, shown[j].at))
                << shown[i].name << " " << Str(shown[i].at) << " overlaps " << shown[j].name << " " << Str(shown[j].at);
    }
    EXPECT_NE(Find(std::string(CREDITS) + "CreditsText")->GetComponent<Text>()->GetText().find("Good night, Tobbin."),
              std::string::npos);
    // Each link says where it goes, on its button, and all of it shows.
    for (const auto& [button, label] : {std::pair{"ProductLinkButton", "Larkspire"}, std::pair{"MakerLinkButton", "Fenwright"}}) {
        GameObject* go = Find(std::string(CREDITS) + button + "/Label");
        ASSERT_NE(go, nullptr);
        Text& text = *go->GetComponent<Text>();
        EXPECT_NE(text.GetText().find(label), std::string::npos) << text.GetText();
        EXPECT_TRUE(WhollyShown(text));
        EXPECT_TRUE(Inside(ScreenRectOf(*go), ScreenRectOf(*Find(std::string(CREDITS) + button)))) << button;
    }
}

// The last argument turns each shape's name into the test's suffix, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, CreditsLayoutTest,
                         ::testing::Values(ScreenShape{"Wide16x9", 640, 360}, ScreenShape{"Square4x3", 640, 480},
                                           ScreenShape{"Cinema21x9", 840, 360}),
                         [](const auto& info) { return std::string(info.param.name); });

// A link asks the grown-up check first: a wrong answer, a tap beside the
// answers and the back button each close it with nothing opened; the right
// answer opens the link's address, once.
TEST_F(CreditsTest, ALinkOpensOnlyForTheRightAnswer) {
    Open(640, 360);
    // The expected addresses are read from the loaded manifest, so changing them in book.json does
    // not break this test.
    const std::string product = BookManifest::Link("productSite"), maker = BookManifest::Link("makerSite");
    ASSERT_FALSE(product.empty());
    ASSERT_FALSE(maker.empty());
    GameObject* panel = Find(std::string(CREDITS) + "GrownUpCheck");
    EXPECT_FALSE(panel->IsActiveSelf()) << "closed when the page comes";

    // Both rectangles are measured once, while the check is closed, and serve all the taps below.
    const Rect card = ScreenRectOf(*Find(std::string(CREDITS) + "GrownUpCheck/Card"));
    const Rect page = CameraDisplay::ScreenRect(*d->Book()->m_PageCamera);
    std::vector<std::string> questions;
    struct Closer {
        const char* what;
        std::function<void()> tap;
    };
    // The two taps aim away from the answers: 20 pixels in from the page's right edge, and 10
    // below the card's top edge, as y grows upwards.
    const Closer closers[] = {
        {"a wrong answer", [&] { Answer(false); }},
        {"a tap on the dimmed page", [&] { Tap({page.XMax() - 20, page.Center().y}); }},
        {"a tap on the card", [&] { Tap({card.Center().x, card.YMax() - 10}); }},
        {"the back button", [&] { ASSERT_TRUE(d->Click(std::string(CREDITS) + "GrownUpCheck/BackButton")); }},
    };
    for (const Closer& c : closers) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(d->Click("ProductLinkButton"));
        ASSERT_TRUE(Check().IsAsking());
        EXPECT_TRUE(panel->IsActiveInHierarchy());
        // The question is noted before the tap that closes the check.
        questions.push_back(Check().m_QuestionText->GetText());
        c.tap();
        EXPECT_FALSE(Check().IsAsking());
        EXPECT_FALSE(panel->IsActiveSelf());
        EXPECT_TRUE(Opened().empty());
        EXPECT_TRUE(d->AtRestOn(PageId("CREDITS")));
    }
    ASSERT_TRUE(d->Click("ProductLinkButton"));
    Answer(true);
    EXPECT_FALSE(Check().IsAsking());
    ASSERT_TRUE(d->Click("MakerLinkButton"));
    // The check holds the settings key, not the address.
    EXPECT_EQ(Check().Link(), "makerSite");
    Answer(true);
    // Comparing the whole list proves the order, that each address was opened once, and that the
    // four closers before left nothing behind.
    EXPECT_EQ(Opened(), (std::vector<std::string>{product, maker}));
    EXPECT_TRUE(d->AtRestOn(PageId("CREDITS"))) << "the book stays where it is";
    // Sorting comes first because std::unique drops only neighbouring repeats. Questions A, B, A,
    // A sort to A, A, A, B and leave 2. Two different ones among the four are enough, so a chance
    // repeat does not fail the test.
    std::sort(questions.begin(), questions.end());
    EXPECT_GT(std::unique(questions.begin(), questions.end()) - questions.begin(), 1) << "a new sum each time";
}

// While the check asks, only its own buttons answer: a tap on the home or
// the back button (drawn above the dimmed page) and the Home and Left keys
// leave the book on the credits with the check up; the back key closes it
// (and is not taken as a first press towards closing the book); then the
// page's buttons answer again.
TEST_F(CreditsTest, WhileTheCheckAsksThePagesButtonsDoNothing) {
    Open(640, 360);
    const Ref<GameObject> home = d->Book()->m_HomeButton, back = d->Book()->m_PrevPageButton;
    ASSERT_TRUE(home->IsActiveInHierarchy());
    ASSERT_TRUE(back->IsActiveInHierarchy());
    ASSERT_TRUE(d->Click("ProductLinkButton"));
    ASSERT_TRUE(Check().IsAsking());
    struct Try {
        const char* what;
        std::function<void()> act;
    };
    const Try tries[] = {
        {"a tap on the home button", [&] { Tap(ScreenRectOf(*home).Center()); }},
        {"a tap on the back button", [&] { Tap(ScreenRectOf(*back).Center()); }},
        {"the Home key", [&] { d->PressKey(Key::Home); }},
        {"the Left key", [&] { d->PressKey(Key::Left); }},
    };
    for (const Try& t : tries) {
        SCOPED_TRACE(t.what);
        t.act();
        // Ten frames give a wrongly accepted tap or key time to start a page turn; checked at
        // once, the book might still look at rest.
        d->Frames(10);
        EXPECT_TRUE(d->AtRestOn(PageId("CREDITS"))) << "on " << d->PageName();
        EXPECT_FALSE(d->Book()->IsTurningPage());
        EXPECT_TRUE(Check().IsAsking());
    }
    const BookKeys* keys = d->Book()->GetComponent<BookKeys>();
    ASSERT_NE(keys, nullptr);
    // One press must do one thing only, so both the check and the close hint are looked at after
    // it.
    d->PressKey(Key::Escape);
    d->Frames(2);
    EXPECT_FALSE(Check().IsAsking()) << "the back key is the check's way back";
    EXPECT_FALSE(keys->IsCloseHintShown()) << "nor a first press towards closing the book";
    EXPECT_TRUE(Opened().empty());
    EXPECT_TRUE(home->GetComponent<Button>()->IsInteractable());
    Tap(ScreenRectOf(*home).Center());
    EXPECT_TRUE(d->RunUntil([&] { return d->AtRestOn(PID::TITLE); }, 200)) << "the home button answers again";
}

// The table of book.json addresses: what passes is an absolute http or https
// address with a host and nothing hidden in it; the rest is named by --check
// and has no button, and no way to the opener.
struct AddressCase {
    const char* name;
    std::string url;
    bool bOpens;
};
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

// A book's book.json with its product site replaced.
std::string Manifest(const fs::path& book, const std::string& url) {
    // Parsing and dumping through the JSON library escapes whatever the address holds, so the row
    // with a newline still yields valid JSON and reaches the address rule instead of failing as
    // syntax.
    json j = json::parse(std::ifstream(book));
    j["settings"]["productSite"] = url;
    // A known good maker address leaves the product site as the only setting a row can make wrong.
    j["settings"]["makerSite"] = "https://fenwright.example.org/";
    return j.dump();
}

class AddressTest : public CreditsTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressTest, OnlyAWebPageIsEverOpened) {
    const AddressCase& c = GetParam();
    // --check, on a small book with that address.
    const test::TempFolder folder("pb-address");
    const fs::path& dir = folder.Path();
    fs::create_directories(dir / "scenes");
    fs::copy_file(fs::path(PB_SOURCE_DIR) / "tests/data/minibook/scenes/Startup.json", dir / "scenes/Startup.json");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // checker reads it.
    std::ofstream(dir / "book.json") << Manifest(fs::path(PB_SOURCE_DIR) / "tests/data/minibook/book.json", c.url);
    std::string out;
    // Standard error is joined to the output, so the problem is found whichever stream it is
    // printed on. Lines longer than the buffer arrive in pieces and are joined again in out.
    FILE* p = popen((std::string(PB_BINARY_DIR) + "/picturebook --check " + dir.string() + " 2>&1").c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    // If the process could not be started the code is -1, which matches neither expected result.
    const int code = p ? WEXITSTATUS(pclose(p)) : -1;
    const bool named = out.find("book.json: /settings/productSite: not a web page a book may open") != std::string::npos;
    EXPECT_EQ(code, c.bOpens ? 0 : 1) << out;
    EXPECT_EQ(named, !c.bOpens) << out;

    // The real book made with it: the button, the check and the opener.
    Open(640, 360, Manifest(fs::path(PB_BINARY_DIR) / "book/book.json", c.url));
    GameObject* button = Find(std::string(CREDITS) + "ProductLinkButton");
    EXPECT_EQ(button->IsActiveSelf(), c.bOpens) << "the link's button is hidden rather than dead";
    // The other link stays, so one refused address hides its own button only.
    EXPECT_TRUE(Find(std::string(CREDITS) + "MakerLinkButton")->IsActiveSelf());
    if (c.bOpens) {
        EXPECT_TRUE(m_ManifestProblems.IsEmpty());
        ASSERT_TRUE(d->Click("ProductLinkButton"));
        Answer(true);
        EXPECT_EQ(Opened(), std::vector<std::string>{c.url});
        return;
    }
    // Whatever still calls for it gets nowhere: the link, the check's answers, the opener itself.
    d->Book()->OnClickLarkspireDotCom();
    EXPECT_FALSE(Check().IsAsking());
    // All the answers are tried, the right one among them, since none may open anything while no
    // question is being asked.
    for (int i = 0; i < GrownUpCheck::NUM_ANSWERS; ++i) Check().OnClickAnswer(i);
    Check().AskToOpen("productSite");
    EXPECT_FALSE(Check().IsAsking());
    Application::OpenURL(c.url);
    // A frame is run before the log is read, so that an opening taking effect on the next frame
    // would be seen.
    d->Frame();
    EXPECT_TRUE(Opened().empty());
    // This must be an ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(m_ManifestProblems.Size(), 1u);
    const ContentError& e = m_ManifestProblems.List().front();
    EXPECT_EQ(e.file + " " + e.place, "book.json /settings/productSite") << e.message;
}

// The part before the repeated letters is 30 characters long, so LongestAllowed comes to exactly
// 2048 and TooLong to 2079. HttpWithPort shows that the scheme may be in capitals, and that the
// address is opened just as it was written.
INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressTest,
    ::testing::Values(AddressCase{"Https", "https://larkspire.example.org/books?id=3#top", true},
                      AddressCase{"HttpWithPort", "HTTP://larkspire.example.org:8080/", true},
                      AddressCase{"File", "file:///etc/passwd", false},
                      AddressCase{"JavaScript", "javascript:alert(1)", false},
                      AddressCase{"Mail", "mailto:hello@larkspire.example.org", false},
                      AddressCase{"CustomScheme", "larkspire-books://open/shelf", false},
                      AddressCase{"UserAndPassword", "https://user:pw@larkspire.example.org/", false},
                      AddressCase{"Newline", "https://larkspire.example.org/\nhttps://elsewhere.example.org/", false},
                      AddressCase{"Space", "https://larkspire.example.org/a b", false},
                      AddressCase{"Relative", "books/index.html", false},
                      AddressCase{"NoHost", "https:///books", false},
                      AddressCase{"Backslash", "https://larkspire.example.org\\@elsewhere.example.org/", false},
                      AddressCase{"TooLong", "https://larkspire.example.org/" + std::string(2049, 'a'), false},
                      AddressCase{"LongestAllowed", "https://larkspire.example.org/" + std::string(2048 - 30, 'a'), true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pb::test
