// The executable in a real X window (Xvfb), driven as a reader drives it:
// clicks and keys sent with xdotool, the window resized from 1280x720 to
// 900x900 and 2560x1080 while reading and in the jigsaw, the screen grabbed
// with ImageMagick's import. The pictures are left in golden-out/window/ for
// a person to look at. The page shown is read from the settings file, which
// the book rewrites whenever it comes to rest on another page.
#include "platform/app/UserSettings.h"
#include "platform/render/Image.h"
#include "platform/render/detail/RenderDevice.h"
#include "render/GoldenImage.h"
#include "support/TempFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace pb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The main camera's clear colour, which the letterbox bars show.
constexpr Rgba8 BAR{0x1e, 0x17, 0x12, 255};

bool Near(Rgba8 a, Rgba8 b, int by = 3) {
    return std::abs(a.r - b.r) <= by && std::abs(a.g - b.g) <= by && std::abs(a.b - b.b) <= by;
}

std::string Output(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[256];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    if (p) pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

bool Eventually(const std::function<bool()>& pred, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(200ms);
    }
    return pred();
}

class RealWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            ASSERT_FALSE(Output(std::string("command -v ") + tool).empty())
                << tool << " is missing: tools/install-deps installs it (tools/packages.txt)";
        // A display number nobody holds.
        for (int n = 40 + ::getpid() % 50; n < 140 && m_Display.empty(); ++n)
            if (!fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) m_Display = ":" + std::to_string(n);
        ASSERT_FALSE(m_Display.empty());
        Sh("Xvfb " + m_Display + " -screen 0 2600x1200x24 -nolisten tcp > xvfb.log 2>&1 & echo $! > xvfb.pid");
        ASSERT_TRUE(Eventually([&] { return !X("xdotool getdisplaygeometry 2>/dev/null").empty(); }, 20s))
            << "Xvfb did not start";
    }
    void TearDown() override {
        if (!m_Window.empty()) Sh("kill $(cat app.pid) 2>/dev/null");
        Sh("kill $(cat xvfb.pid) 2>/dev/null");
        std::this_thread::sleep_for(300ms);
    }
    int Sh(const std::string& cmd) const { return std::system(("cd " + m_Dir.string() + " && {\n" + cmd + "\n}").c_str()); }
    std::string X(const std::string& cmd) const { return Output("cd " + m_Dir.string() + " && DISPLAY=" + m_Display + " " + cmd); }
    void Do(const std::string& xdotool) const { X("xdotool " + xdotool); }

    void StartBook() {
        // SDL's software renderer on the window, and no GL behind the window's
        // surface either: the GL driver a machine happens to have is not what
        // is tested here, and Mesa's keeps memory LeakSanitizer would count
        // against the book.
        Sh("(DISPLAY=" + m_Display + " SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 " +
           "SDL_AUDIODRIVER=dummy LSAN_OPTIONS=suppressions=" +
           PB_SOURCE_DIR + "/tests/support/lsan-window.supp " + PB_BINARY_DIR + "/picturebook --content " +
           PB_BINARY_DIR + "/book --window --size 1280x720 --data data > app.out 2> app.err & echo $! > app.pid; " +
           "wait $!; echo $? > app.rc) > /dev/null 2>&1 &");
        ASSERT_TRUE(Eventually([&] { return !(m_Window = X("xdotool search --name 'Picture Book' 2>/dev/null")).empty(); }, 60s))
            << "no window";
        m_Window = m_Window.substr(0, m_Window.find('\n'));
        Do("windowmove " + m_Window + " 0 0");
    }
    // Clicks a point of the window (pixels from its top-left).
    void Click(int x, int y) const { Do("mousemove --window " + m_Window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }
    void Key(const std::string& name) const {
        Do("windowfocus " + m_Window);
        Do("key " + name);
    }
    void Resize(int w, int h) {
        Do("windowsize " + m_Window + " " + std::to_string(w) + " " + std::to_string(h));
        ASSERT_TRUE(Eventually([&] { return X("xdotool getwindowgeometry " + m_Window).find(std::to_string(w) + "x" + std::to_string(h)) != std::string::npos; }, 10s));
        std::this_thread::sleep_for(1500ms); // a few frames at the new size
    }
    std::string SavedPage() const {
        const std::string title =
            nlohmann::json::parse(std::ifstream(std::string(PB_BINARY_DIR) + "/book/book.json"))["title"]
                .get<std::string>();
        std::ifstream f(m_Dir / "data" / UserSettings::DocumentName(title, "book"));
        const nlohmann::json j = nlohmann::json::parse(f, nullptr, false);
        return j.is_object() && j.contains("position") ? j["position"].value("page", "") : "";
    }
    bool RestsOn(const std::string& page) const {
        return Eventually([&] { return SavedPage() == page; }, 30s);
    }
    // The window's pixels once `ready` holds of them (a loaded machine draws
    // late); the last grab when it never does.
    Image ShotWhen(const std::string& name, int w, int h, const std::function<bool(const Image&)>& ready) const {
        Image img;
        Eventually([&] { return !(img = Shot(name, w, h)).Empty() && ready(img); }, 30s);
        return img;
    }
    // The window's pixels, kept for a person to look at.
    Image Shot(const std::string& name, int w, int h) const {
        const fs::path png = m_Dir / (name + ".png");
        X("import -window root -crop " + std::to_string(w) + "x" + std::to_string(h) + "+0+0 +repage " + png.string());
        std::string error;
        Image img = Image::Load(png.string(), error);
        EXPECT_FALSE(img.Empty()) << error;
        if (!img.Empty()) test::WriteActual(img, "window", name + ".png");
        return img;
    }
    // One pixel of the window, now.
    Rgba8 Grab(int x, int y) const {
        const fs::path png = m_Dir / "grab.png";
        X("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) + " +repage " + png.string());
        std::string error;
        const Image img = Image::Load(png.string(), error);
        return img.Empty() ? Rgba8{} : img.Pixel(0, 0);
    }
    bool Ended(int& code) const {
        std::ifstream f(m_Dir / "app.rc");
        return static_cast<bool>(f >> code);
    }

    test::TempFolder m_Folder{"pb-window"};
    const fs::path m_Dir = m_Folder.Path();
    std::string m_Display, m_Window;
};

TEST_F(RealWindowTest, KeysTurnPagesAndTheBookFitsEveryShapeOfWindow) {
    StartBook();
    ASSERT_FALSE(HasFatalFailure());
    // The title is up (and takes clicks) once its green start button shows;
    // a loaded machine takes its time.
    constexpr Rgba8 START_GREEN{0x6f, 0xb5, 0x52, 255};
    ASSERT_TRUE(Eventually([&] { return Near(Grab(960, 514), START_GREEN); }, 60s)) << "no title page";
    std::this_thread::sleep_for(1s);
    Shot("title", 1280, 720);
    Click(1053, 514); // ReadAndPlayButton
    // The two pages are whichever the book begins with, so that a page
    // added to the book leaves this test alone.
    ASSERT_TRUE(Eventually([&] { return !SavedPage().empty(); }, 30s)) << "the book did not open";
    const std::string first = SavedPage();
    Key("Right");
    ASSERT_TRUE(Eventually([&] { return !SavedPage().empty() && SavedPage() != first; }, 30s)) << "Right: on " << first;
    const std::string second = SavedPage();

    // The page keys, as the X server delivers them.
    const std::pair<const char*, const std::string&> keys[] = {
        {"BackSpace", first}, {"Next", second}, {"Left", first}, {"space", second}, {"Prior", first}};
    for (auto [key, page] : keys) {
        Key(key);
        ASSERT_TRUE(RestsOn(page)) << key << ": on " << SavedPage();
    }

    // Reading: bars above and below a square window, beside a wide one, none at 16:9.
    auto barsAboveAndBelow = [](const Image& i) {
        return Near(i.Pixel(450, 40), BAR) && Near(i.Pixel(450, 860), BAR) && !Near(i.Pixel(450, 450), BAR) &&
               !Near(i.Pixel(3, 450), BAR); // as wide as the window
    };
    auto barsBeside = [](const Image& i) {
        return Near(i.Pixel(60, 540), BAR) && Near(i.Pixel(2500, 540), BAR) && !Near(i.Pixel(1280, 540), BAR) &&
               !Near(i.Pixel(1280, 3), BAR); // as tall as the window
    };
    auto noBars = [](const Image& i) { return !Near(i.Pixel(3, 360), BAR) && !Near(i.Pixel(640, 3), BAR); };
    Resize(900, 900);
    EXPECT_TRUE(barsAboveAndBelow(ShotWhen("first_page_900x900", 900, 900, barsAboveAndBelow)));
    Key("Right"); // and a turn in the square window
    std::this_thread::sleep_for(800ms);
    Shot("turning_900x900", 900, 900);
    ASSERT_TRUE(RestsOn(second));
    Resize(2560, 1080);
    EXPECT_TRUE(barsBeside(ShotWhen("second_page_2560x1080", 2560, 1080, barsBeside)));
    Resize(1280, 720);
    EXPECT_TRUE(noBars(ShotWhen("second_page_1280x720", 1280, 720, noBars)));

    // The jigsaw, in every shape (its pieces' framing is measured in
    // tests/e2e_book/WindowFitTest; here it is for a person to look at).
    constexpr Rgba8 JIGSAW_BLUE{53, 89, 106, 255};
    Click(1204, 80); // JigsawButton
    auto jigsaw = [&](const Image& i) { return Near(i.Pixel(i.Width() / 2, 8), JIGSAW_BLUE); };
    EXPECT_TRUE(jigsaw(ShotWhen("jigsaw_1280x720", 1280, 720, jigsaw)));
    std::this_thread::sleep_for(2s); // the pieces fly out
    Resize(900, 900);
    Shot("jigsaw_900x900", 900, 900);
    Resize(2560, 1080);
    Shot("jigsaw_2560x1080", 2560, 1080);
    Resize(1280, 720);
    Click(75, 75); // LeaveJigsawButton
    EXPECT_TRUE(noBars(ShotWhen("back_from_the_jigsaw", 1280, 720, [&](const Image& i) { return !jigsaw(i); })));

    // Escape: once, the hint; twice, the book closes.
    constexpr Rgba8 PAPER{247, 243, 227, 255};
    Key("Escape");
    // The hint's paper is a little translucent: the page behind it tints it
    // by a few levels (its green 4 below the paper's over a brown floor, 1 over grass).
    auto hint = [&](const Image& i) { return Near(i.Pixel(360, 640), PAPER, 8); };
    EXPECT_TRUE(hint(ShotWhen("escape_once", 1280, 720, hint)));
    int code = -1;
    EXPECT_FALSE(Ended(code)) << "one Escape closed the book";
    // The grab above can outlast the two seconds a second press is taken
    // for on a loaded machine; then the next press only shows the hint
    // again. Two presses close to each other close the book either way.
    Do("windowfocus " + m_Window);
    Do("key Escape sleep 0.3 key Escape");
    ASSERT_TRUE(Eventually([&] { return Ended(code); }, 20s))
        << "two Escapes did not close the book; window " << X("xdotool search --name 'Picture Book'") << "; "
        << X("grep -v 'Scene loaded\\|Unloaded' app.err | tail -20");
    EXPECT_EQ(code, 0) << X("cat app.err | grep -v 'Scene loaded\\|Unloaded' | tail -20");
    m_Window.clear();
}

// A book at rest draws nothing new, so a window that lay over it and went
// away must not leave its pixels behind: the uncovered part is shown again.
TEST_F(RealWindowTest, AWindowThatLayOverTheBookLeavesNoMarkWhenItGoes) {
    ASSERT_FALSE(Output("command -v display").empty()) << "ImageMagick's display is missing (tools/packages.txt)";
    StartBook();
    ASSERT_FALSE(HasFatalFailure());
    constexpr Rgba8 START_GREEN{0x6f, 0xb5, 0x52, 255};
    ASSERT_TRUE(Eventually([&] { return Near(Grab(960, 514), START_GREEN); }, 60s)) << "no title page";
    std::this_thread::sleep_for(6s); // the title's letters have hopped in: nothing there is drawn again
    constexpr Rgba8 RED{255, 0, 0, 255};
    const Rgba8 before = Grab(400, 300);
    ASSERT_FALSE(Near(before, RED));
    Sh("convert -size 400x300 xc:red cover.png && (DISPLAY=" + m_Display +
       " display -geometry +200+150 cover.png > /dev/null 2>&1 & echo $! > cover.pid)");
    ASSERT_TRUE(Eventually([&] { return Near(Grab(400, 300), RED); }, 20s)) << "the covering window did not show";
    Sh("kill $(cat cover.pid)");
    EXPECT_TRUE(Eventually([&] { return Near(Grab(400, 300), before); }, 10s))
        << "the uncovered part still shows the window that lay over it";
    Shot("uncovered", 1280, 720);
}

// An OpenGL window shows a frame that changed a little by copying only the
// changed parts of its back buffer to the window. What the window shows must
// still be the whole frame: each part in its place (GL counts rows from the
// bottom), none left out, none stale, after a resize as before it. Drawn
// in this process, so that the frames are exactly known.
TEST_F(RealWindowTest, AnOpenGlWindowShowsEveryChangedPartInItsPlace) {
    setenv("DISPLAY", m_Display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_RENDER_DRIVER", "opengl", 1);
    struct Unset {
        ~Unset() {
            for (const char* v : {"DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER"}) unsetenv(v);
        }
    } unset;
#if defined(__SANITIZE_ADDRESS__)
    // Mesa keeps blocks for the life of the process once it is loaded and
    // its code is unloaded before the leak check, so the check can neither
    // tell its blocks from ours nor be told them by name: what this thread
    // allocates while the window lives is not counted. The device's own
    // memory is checked by the headless tests.
    __lsan::ScopedDisabler mesaKeepsItsOwn;
#endif
    std::string error;
    WindowSettings settings;
    settings.fullscreen = false;
    settings.width = 640, settings.height = 400;
    settings.vsync = false;
    std::unique_ptr<RenderDevice> device = RenderDevice::CreateWindowed(settings, error);
    ASSERT_TRUE(device) << error;
    ASSERT_FALSE(device->IsSoftware()) << "no OpenGL renderer: Mesa's is in tools/packages.txt";
    if (!device->PresentsInParts())
        GTEST_SKIP() << "this GL cannot show part of a window: every frame is swapped whole";
    SDL_SetWindowPosition(device->Window(), 0, 0);

    // A background, two boxes near the top and one at the bottom right
    // corner; `a` and `c` are the colours of the boxes that change.
    constexpr Rgba8 BLUE{20, 40, 160, 255}, RED{230, 20, 20, 255}, GREEN{20, 200, 60, 255}, YELLOW{240, 220, 30, 255},
        MAGENTA{200, 30, 200, 255};
    struct Box {
        int x, y, w, h;
    };
    auto boxes = [](int w, int h) {
        return std::array<Box, 3>{{{30, 20, 80, 50}, {200, 30, 60, 40}, {w - 70, h - 50, 60, 40}}};
    };
    auto frame = [&](Rgba8 a, Rgba8 c) {
        const int w = device->Width(), h = device->Height();
        const auto b = boxes(w, h);
        const Rgba8 colours[3] = {a, YELLOW, c};
        device->StartFrame();
        do {
            device->SetTarget(nullptr);
            device->Clear(Color::FromBytes(BLUE.r, BLUE.g, BLUE.b));
            for (int i = 0; i < 3; ++i)
                device->FillRect({float(b[i].x), float(b[i].y), float(b[i].w), float(b[i].h)},
                                 Color::FromBytes(colours[i].r, colours[i].g, colours[i].b));
        } while (device->NextPass());
        device->FinishFrame();
    };
    // Whether the window shows the frame of `a` and `c` whole; the first
    // wrong pixel goes to `why`.
    std::string why;
    auto shows = [&](const std::string& name, Rgba8 a, Rgba8 c) {
        const int w = device->Width(), h = device->Height();
        SDL_PumpEvents(); // sends what the driver queued for the X server
        const Image img = Shot(name, w, h);
        if (img.Width() != w || img.Height() != h)
            return (why = "grabbed " + std::to_string(img.Width()) + "x" + std::to_string(img.Height())), false;
        const auto b = boxes(w, h);
        const Rgba8 colours[3] = {a, YELLOW, c};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgba8 want = BLUE;
                for (int i = 0; i < 3; ++i)
                    if (x >= b[i].x && x < b[i].x + b[i].w && y >= b[i].y && y < b[i].y + b[i].h) want = colours[i];
                const Rgba8 got = img.Pixel(x, y);
                if (!Near(got, want, 2)) {
                    why = name + ": (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                          std::to_string(got.r) + "," + std::to_string(got.g) + "," + std::to_string(got.b) + ", not " +
                          std::to_string(want.r) + "," + std::to_string(want.g) + "," + std::to_string(want.b);
                    return false;
                }
            }
        return true;
    };
    // Frames go on as the book's do, showing nothing where nothing changed.
    auto eventuallyShows = [&](const std::string& name, Rgba8 a, Rgba8 c) {
        return Eventually(
            [&] {
                frame(a, c);
                return shows(name, a, c);
            },
            10s);
    };

    // The window maps in its own time; frames go on being drawn whole until
    // it shows the first.
    device->DamageAll();
    frame(RED, MAGENTA);
    ASSERT_TRUE(Eventually(
        [&] {
            device->RequestPresent();
            frame(RED, MAGENTA);
            return shows("gl_first", RED, MAGENTA);
        },
        20s))
        << why;

    const uint64_t parts = device->PartialPresents();
    frame(GREEN, MAGENTA); // the top left box
    EXPECT_EQ(device->PartialPresents(), parts + 1);
    EXPECT_TRUE(eventuallyShows("gl_one_part", GREEN, MAGENTA)) << why;
    frame(RED, GREEN); // both ends of the window at once
    EXPECT_EQ(device->PartialPresents(), parts + 2);
    EXPECT_TRUE(eventuallyShows("gl_two_parts", RED, GREEN)) << why;
    frame(RED, GREEN); // nothing changed: nothing shown, nothing lost
    EXPECT_FALSE(device->LastFramePresented());
    EXPECT_TRUE(shows("gl_unchanged", RED, GREEN)) << why;

    // A new size is shown whole, and its parts counted from its own bottom.
    SDL_SetWindowSize(device->Window(), 500, 330);
    ASSERT_TRUE(Eventually(
        [&] {
            SDL_PumpEvents();
            return device->Width() == 500 && device->Height() == 330;
        },
        10s));
    frame(RED, GREEN);
    EXPECT_EQ(device->PartialPresents(), parts + 2) << "a new size was shown in parts";
    EXPECT_TRUE(eventuallyShows("gl_resized", RED, GREEN)) << why;
    frame(GREEN, MAGENTA);
    EXPECT_EQ(device->PartialPresents(), parts + 3);
    EXPECT_TRUE(eventuallyShows("gl_resized_parts", GREEN, MAGENTA)) << why;

    // Resized by the server before SDL has read of it (a child dragging the
    // window's corner between two frames): the back buffer no longer fits
    // the window, the server refuses a copy of its parts, and Xlib's answer
    // to a refusal is to end the process. The frame is swapped whole.
    const std::string id = X("xdotool search --name '" + WindowSettings{}.title + "' 2>/dev/null");
    ASSERT_FALSE(id.empty()) << "the window is not found by its title";
    Do("windowsize --sync " + id.substr(0, id.find('\n')) + " 420 300");
    frame(RED, MAGENTA);
    EXPECT_EQ(device->PartialPresents(), parts + 3) << "shown in parts on a window of another size";
    ASSERT_TRUE(Eventually(
        [&] {
            SDL_PumpEvents();
            return device->Width() == 420 && device->Height() == 300;
        },
        10s));
    EXPECT_TRUE(eventuallyShows("gl_resized_behind", RED, MAGENTA)) << why;
}

} // namespace
} // namespace pb
