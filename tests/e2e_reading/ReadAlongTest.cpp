// The reading aids on the real book: a tapped word is heard alone, exactly
// its stretch of the passage's recording, and coloured alone; taps between
// words and mid-turn do nothing; a tap while the voice reads holds it where
// it is; and at 70 % the voice lasts 1/0.7 as long at the same pitch with the
// colouring in step with what is heard.
#include "BookRun.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "narration/ReadingSpeed.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/PageList.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/TimeStretch.h"
#include "platform/app/Application.h"
#include "support/Pitch.h"
#include "support/TempFolder.h"
#include <SDL_image.h>
#include <filesystem>

namespace pb {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace test;

// Channel 0 of frames [from, to) of a recording.
std::vector<float> Span(const DecodedAudio& a, int64_t from, int64_t to) {
    std::vector<float> v;
    const int64_t frames = static_cast<int64_t>(a.samples.size()) / a.channels;
    for (int64_t i = std::max<int64_t>(0, from); i < std::min(to, frames); ++i)
        v.push_back(a.samples[static_cast<size_t>(i * a.channels)]);
    return v;
}

// The element of a built page scene that plays `clip`: its text and word times.
struct Passage {
    std::string text;
    std::vector<double> times;
};
Passage PassageOf(const std::string& scene, const std::string& clip) {
    Passage p;
    const json s = json::parse(std::ifstream(fs::path(PB_BINARY_DIR) / "book" / "scenes" / (scene + ".json")));
    ForEachObject(s, [&](const json& o) {
        if (!o.contains("components")) return;
        for (const json& c : o["components"])
            if (c["type"] == "NarrationElement" && c["fields"].value("m_TheSample", "") == clip) {
                p.text = c["fields"]["m_TheText"];
                p.times = c["fields"]["m_WordStartTimes"].get<std::vector<double>>();
            }
    });
    return p;
}

const json* Playing(const json& dump, const std::string& object) {
    for (const json& p : dump["audio"]["playing"])
        if (p["object"] == object) return &p;
    return nullptr;
}

class ReadAlongTest : public BookRun {
protected:
    void TearDown() override { StopBook(); }
    // A press and a release at a point given as the dump gives it (from the top-left).
    void TapAt(float x, float y) {
        Tap({x, static_cast<float>(Screen::Height()) - y});
    }
    void TapWord(int index) {
        const json& w = Last()["wordTap"]["words"][static_cast<size_t>(index)];
        ASSERT_EQ(w["index"], index);
        TapAt(w["x"], w["y"]);
    }
    // Reads the bed page in read-only mode until its last passage has been heard.
    void ReadTheBedPage() {
        Click("ReadOnlyButton");
        for (int i = 0; i < 90 * 30 && !(Last()["page"] == "BED" && Last()["nextPageThrob"] == true); ++i) Frame();
        ASSERT_EQ(Last()["nextPageThrob"], true);
    }
    TempFolder m_Dir{"pb-readalong", TempFolder::KEEP_WHEN_ASKED};
};

// Pixels of the spoken colour inside and outside a box (left, top, width,
// height, from the top-left) within the text box's band at the top.
std::pair<int, int> SpokenInk(const fs::path& png, const json& box) {
    SDL_Surface* raw = IMG_Load(png.string().c_str());
    EXPECT_NE(raw, nullptr) << png;
    if (!raw) return {0, 0};
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    const float x0 = box[0], y0 = box[1], x1 = x0 + box[2].get<float>(), y1 = y0 + box[3].get<float>();
    int inside = 0, outside = 0;
    for (int y = 0; y < s->h * 35 / 100; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            const uint8_t* p = row + 4 * x;
            if (std::abs(p[0] - 0x34) + std::abs(p[1] - 0x5a) + std::abs(p[2] - 0xdc) >= 60) continue;
            (x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside)++;
        }
    }
    SDL_FreeSurface(s);
    return {inside, outside};
}

// The page read, at rest: a tap on its third word plays that word's range of
// the last passage's clip, trimmed of the pause after it, with silence before
// and after, while the box shows that word alone coloured; then the text is
// as it was.
TEST_F(ReadAlongTest, ATapOnTheThirdWordPlaysExactlyItsRangeAndColoursOnlyIt) {
    const fs::path wav = m_Dir / "mix.wav";
    StartBook(wav.string(), 1280, 720);
    ReadTheBedPage();
    Frames(15);
    const std::string before = Last()["textBox"]["text"];
    const Passage passage = PassageOf("Page_Bed", "narration/bed_3.ogg");
    ASSERT_EQ(passage.text, "\"Hooray!\" he shouts. \"It's my birthday!\"");
    TapWord(2);
    const json& last = Last()["wordTap"]["last"];
    ASSERT_TRUE(last.is_object()) << Last()["wordTap"].dump();
    EXPECT_EQ(last["word"], "shouts.");
    EXPECT_EQ(last["clip"], "narration/bed_3.ogg");
    EXPECT_NEAR(last["from"].get<double>(), passage.times[2], 1e-6);
    const double to = last["to"];
    EXPECT_LT(to, passage.times[3]) << "the pause before the next word is not played";
    EXPECT_GT(to, passage.times[2] + 0.3) << "the word itself is";
    EXPECT_EQ(Last()["textBox"]["text"], "\"Hooray!\" he <color=#345adc>shouts.</color> \"It's my birthday!\" ");
    EXPECT_EQ(Last()["wordTap"]["playing"], true);
    EXPECT_EQ(Last()["narration"]["playing"], false);
    std::string err;
    ASSERT_TRUE(ScriptHooks::screenshot((m_Dir / "tapped.png").string(), err)) << err;
    const auto [inside, outside] = SpokenInk(m_Dir / "tapped.png", Last()["wordTap"]["words"][2]["box"]);
    std::printf("spoken colour: %d pixels on the tapped word, %d elsewhere\n", inside, outside);
    EXPECT_GT(inside, 300);
    EXPECT_EQ(outside, 0);
    for (int i = 0; i < 90 && Last()["wordTap"]["playing"] == true; ++i) Frame();
    Frames(15);
    EXPECT_EQ(Last()["textBox"]["text"], before) << "the text as it was";
    StopBook();

    // Where the word starts in the mix: the first frame that mixed it.
    size_t j0 = 0;
    for (size_t j = 0; j < m_Dumps.size() && !j0; ++j)
        if (const json* p = Playing(m_Dumps[j], "WordSource"); p && std::abs(p->at("position").get<double>() - 1.0 / 30) < 1e-4)
            j0 = j;
    ASSERT_GT(j0, 0u);
    const DecodedAudio mix = Decode(wav);
    const DecodedAudio clip = Decode(fs::path(PB_BINARY_DIR) / "book" / "narration" / "bed_3.ogg");
    const int64_t w0 = std::lround(m_Dumps[j0]["time"].get<double>() * MIX_RATE);
    const int n = static_cast<int>(std::lround((to - passage.times[2]) * MIX_RATE));
    const int fade = MIX_RATE * 6 / 1000; // past the cut's fades
    const std::vector<float> want = Played(clip, passage.times[2], n);
    double worst = 0;
    for (int i = fade; i < n - fade; ++i)
        worst = std::max(worst, static_cast<double>(std::abs(mix.samples[static_cast<size_t>(2 * (w0 + i))] - want[static_cast<size_t>(i)])));
    EXPECT_LT(worst, 3e-3) << "the recording holds the clip from the word's start";
    EXPECT_GT(Rms(mix, w0, w0 + n), 0.02) << "sound inside the range";
    EXPECT_EQ(Rms(mix, w0 - MIX_RATE / 4, w0), 0.0) << "silence just before";
    EXPECT_EQ(Rms(mix, w0 + n + 2, w0 + n + MIX_RATE / 4), 0.0) << "silence just after";
    std::printf("word %.3f-%.3f s of bed_3 heard from %.3f s of the mix, largest difference %.2g\n", passage.times[2], to,
                static_cast<double>(w0) / MIX_RATE, worst);
}

// Between two words of a line, and on a word while the page turns: nothing
// plays, nothing is coloured, and the reading goes on as it would.
TEST_F(ReadAlongTest, ATapBetweenWordsOrMidTurnDoesNothing) {
    StartBook("", 1280, 720);
    ReadTheBedPage();
    const json words = Last()["wordTap"]["words"];
    const json& a = words[1]["box"];
    const json& b = words[2]["box"];
    ASSERT_EQ(a[1], b[1]) << "two words of one line";
    const std::string text = Last()["textBox"]["text"];
    TapAt((a[0].get<float>() + a[2].get<float>() + b[0].get<float>()) / 2, a[1].get<float>() + a[3].get<float>() / 2);
    Frames(3);
    EXPECT_TRUE(Last()["wordTap"]["last"].is_null());
    EXPECT_EQ(Last()["wordTap"]["playing"], false);
    EXPECT_EQ(Last()["textBox"]["text"], text);
    // The same page answers a tap on a word, so the gap is what was refused.
    TapWord(1);
    ASSERT_EQ(Last()["wordTap"]["last"]["word"], "he");
    for (int i = 0; i < 60 && Last()["wordTap"]["playing"] == true; ++i) Frame();
    const size_t restDumps = m_Dumps.size();

    Click("NextPageButton");
    for (int i = 0; i < 60 && Last()["animState"] == "IDLE"; ++i) Frame();
    ASSERT_NE(Last()["animState"], "IDLE");
    const json turning = Last()["wordTap"]["words"];
    ASSERT_GE(turning.size(), 3u) << "the next page's words are in the box during the turn";
    TapWord(2);
    for (int i = 0; i < 90 && Last()["animState"] != "IDLE"; ++i) {
        EXPECT_EQ(Last()["wordTap"]["last"]["word"], "he");
        Frame();
    }
    Frames(3);
    EXPECT_EQ(Last()["wordTap"]["last"]["word"], "he") << "no word was taken mid-turn";
    for (size_t j = restDumps; j < m_Dumps.size(); ++j) EXPECT_EQ(Playing(m_Dumps[j], "WordSource"), nullptr);
}

// A tap while the voice reads: the voice stops where it is (paused), the word
// is heard alone, the text comes back coloured as far as it was read, and
// nothing moves on until the reading is resumed, when it goes on from there.
TEST_F(ReadAlongTest, ATapWhileTheVoiceReadsHoldsItWhereItIs) {
    StartBook("", 1280, 720);
    Click("ReadOnlyButton");
    for (int i = 0; i < 20 * 30 && !(Last()["page"] == "BED" && Last()["narration"]["word"] >= 3); ++i) Frame();
    ASSERT_EQ(Last()["narration"]["clip"], "narration/bed_1.ogg");
    const std::string coloured = Last()["textBox"]["text"];
    const float heard = Last()["narration"]["position"];
    TapWord(7); // "wizard."
    EXPECT_EQ(Last()["narration"]["paused"], true);
    EXPECT_EQ(Last()["wordTap"]["last"]["word"], "wizard.");
    EXPECT_EQ(Last()["textBox"]["text"], "This is Tobbin. Tobbin is a little <color=#345adc>wizard.</color> ");
    Frames(90);
    EXPECT_EQ(Last()["wordTap"]["playing"], false);
    EXPECT_EQ(Last()["textBox"]["text"], coloured) << "coloured as far as it was read";
    EXPECT_EQ(Last()["narration"]["element"], 0) << "no step on while held";
    EXPECT_EQ(Last()["nextPageThrob"], false);
    EXPECT_NEAR(m_Driver->Book()->m_NarrationAudioSource->GetTime(), heard, 0.1);
    m_Driver->Book()->ResumeNarration();
    for (int i = 0; i < 10 * 30 && Last()["narration"]["word"] < 8; ++i) Frame();
    EXPECT_EQ(Last()["narration"]["word"], 8);
    EXPECT_EQ(Last()["textBox"]["text"], "<color=#345adc>This is Tobbin. Tobbin is a little wizard.</color> ");
}

// With the voice off a child reads alone and can still ask for a word.
TEST_F(ReadAlongTest, WithTheVoiceOffATappedWordIsStillHeard) {
    StartBook("", 1280, 720);
    Click("VoiceButton");
    Click("ReadOnlyButton");
    for (int i = 0; i < 10 * 30 && !m_Driver->AtRestOn("BED"); ++i) Frame();
    Frames(5);
    EXPECT_EQ(Last()["narration"]["playing"], false);
    TapWord(2);
    EXPECT_EQ(Last()["wordTap"]["last"]["word"], "Tobbin.");
    const json* p = Playing(Last(), "WordSource");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((*p)["clip"], "narration/bed_1.ogg word 2");
}

// At 70 %: the recording holds the stretched passage (1/0.7 as long within
// 2 %), a voiced stretch keeps its pitch within 3 %, and on every frame the
// coloured words are those whose scaled start times the mix has reached,
// within one frame.
TEST_F(ReadAlongTest, AtSeventyPercentTheVoiceIsSlowerAtTheSamePitchAndTheColouringKeepsStep) {
    const fs::path wav = m_Dir / "mix.wav";
    StartBook(wav.string());
    Click("SpeedButton");
    Click("SpeedButton");
    ASSERT_EQ(Last()["reading"]["speedPercent"], 70);
    ReadTheBedPage();
    StopBook();

    const std::string name = "narration/bed_1.ogg";
    const DecodedAudio original = Decode(fs::path(PB_BINARY_DIR) / "book" / name);
    std::string error;
    const AudioClipRef slow =
        TimeStretch::Stretch(*AudioClip::Make(name, DecodedAudio(original)), 0.7f, error);
    ASSERT_NE(slow, nullptr) << error;
    const DecodedAudio stretched{slow->Channels(), slow->Frequency(),
                                 slow->Floats(0, slow->Frames())};
    const double scale = static_cast<double>(slow->Frames()) * original.channels / static_cast<double>(original.samples.size());
    EXPECT_NEAR(scale, 1 / 0.7, 1e-4);

    // The frames that played it, the first with one frame mixed.
    size_t j0 = 0, j1 = 0;
    for (size_t j = 0; j < m_Dumps.size(); ++j)
        if (const json* p = Playing(m_Dumps[j], "NarrationSource"); p && p->at("clip") == slow->Name()) {
            if (!j0) j0 = j;
            j1 = j;
        }
    ASSERT_GT(j0, 0u);
    ASSERT_NEAR(Playing(m_Dumps[j0], "NarrationSource")->at("position").get<double>(), 1.0 / 30, 1e-4);
    const DecodedAudio mix = Decode(wav);
    const int64_t w0 = std::lround(m_Dumps[j0]["time"].get<double>() * MIX_RATE);

    // The mix is the stretched clip from w0 on.
    const int64_t heard = (static_cast<int64_t>(j1 - j0) + 1) * MIX_PER_FRAME;
    const std::vector<float> want = Played(stretched, 0, static_cast<int>(heard));
    double worst = 0;
    for (int64_t i = 0; i < heard; ++i)
        worst = std::max(worst, static_cast<double>(std::abs(mix.samples[static_cast<size_t>(2 * (w0 + i))] - want[static_cast<size_t>(i)])));
    EXPECT_LT(worst, 3e-3);
    // How long it lasts, from its first sound to its last, against the original's.
    auto soundSpan = [](const std::vector<float>& v, int rate) {
        const size_t win = static_cast<size_t>(rate / 100);
        size_t first = v.size(), last = 0;
        for (size_t i = 0; i + win <= v.size(); i += win) {
            float peak = 0;
            for (size_t k = i; k < i + win; ++k) peak = std::max(peak, std::abs(v[k]));
            if (peak < 0.0056f) continue;
            first = std::min(first, i);
            last = i + win;
        }
        return static_cast<double>(last - std::min(first, last)) / rate;
    };
    const double spanOriginal = soundSpan(Span(original, 0, static_cast<int64_t>(original.samples.size())), original.sampleRate);
    const double spanHeard = soundSpan(Span(mix, w0, w0 + heard), MIX_RATE);
    std::printf("bed_1: sound for %.3f s at 100 %%, %.3f s heard at 70 %% (ratio %.4f)\n", spanOriginal, spanHeard,
                spanHeard / spanOriginal);
    EXPECT_NEAR(spanHeard / spanOriginal, 1 / 0.7, 0.02 / 0.7);

    // The loudest tenth of a second of the original, and where it is heard.
    const int64_t win = original.sampleRate / 10;
    int64_t loudest = 0;
    double peakRms = 0;
    for (int64_t i = 0; i + win < static_cast<int64_t>(original.samples.size()); i += win / 4)
        if (const double r = Rms(original, i, i + win); r > peakRms) peakRms = r, loudest = i;
    const double middle = (static_cast<double>(loudest) + win / 2.0) / original.sampleRate;
    const double f100 = Fundamental(Span(original, loudest, loudest + win), original.sampleRate);
    const int64_t at = w0 + std::lround(middle * scale * MIX_RATE);
    const double f70 = Fundamental(Span(mix, at - MIX_RATE / 20, at + MIX_RATE / 20), MIX_RATE);
    std::printf("pitch of the voiced stretch at %.2f s: %.1f Hz at 100 %%, %.1f Hz at 70 %%\n", middle, f100, f70);
    EXPECT_GT(f100, 80);
    EXPECT_NEAR(f70, f100, f100 * 0.03);

    // Coloured words against the mix's clock, frame by frame.
    const Passage passage = PassageOf("Page_Bed", name);
    auto reached = [&](double t) {
        int k = 0;
        for (double s : passage.times) k += s * scale <= t;
        return k;
    };
    int checked = 0;
    for (size_t j = j0; j <= j1; ++j) {
        const double t = (m_Dumps[j]["time"].get<double>() - m_Dumps[j0]["time"].get<double>()) + 1.0 / 30;
        const int coloured = m_Dumps[j]["narration"]["word"];
        EXPECT_GE(coloured, reached(t - 1.0 / 30)) << "frame " << j << " at " << t << " s";
        EXPECT_LE(coloured, reached(t + 1.0 / 30)) << "frame " << j << " at " << t << " s";
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

// A rectangle of the screen overlay (world units are pixels there).
Rect ScreenRect(const GameObject& go) {
    Vec3 c[4];
    go.GetComponent<RectTransform>()->GetWorldCorners(c);
    const float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
    const float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
    return {x0, y0, x1 - x0, y1 - y0};
}
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.XMax() && b.x < a.XMax() && a.y < b.YMax() && b.y < a.YMax();
}

// Large words on every page that shows text, at 16:9, 4:3 and 21:9: every
// passage the page holds lies whole in its box (no line cut off, no word
// broken between its letters, no glyph outside), and the box stays on the
// book's page, clear of every round button shown. Back to normal words, the
// box is the page's own slot again.
TEST_F(ReadAlongTest, LargeWordsFitEveryPageAtEveryScreenShape) {
    StartBook("", 1280, 720);
    Click("TextSizeButton");
    ASSERT_EQ(Last()["reading"]["textSize"], "LARGE");
    TheBook* book = m_Driver->Book();
    struct Shape {
        const char* name;
        int w, h;
    };
    const Shape shapes[] = {{"16x9", 1280, 720}, {"4x3", 1024, 768}, {"21x9", 2520, 1080}};
    std::string longestPage, longestText;
    float tallest = 0;
    int pages = 0, passages = 0;
    for (int id = 1; id < PageList::Count(); ++id) {
        const auto page = static_cast<TheBook::PAGE_ID>(id);
        if (!book->m_aPageTextBoxes.count(page)) continue;
        Screen::SetSize(1280, 720);
        ASSERT_TRUE(m_Driver->GoTo(page)) << PageList::Name(page);
        Page* p = book->GetCurrPage();
        std::vector<std::string> texts;
        auto add = [&](const NarrationElement* e) {
            if (e && std::find(texts.begin(), texts.end(), e->m_TheText) == texts.end()) texts.push_back(e->m_TheText);
        };
        if (NarrationContainer* c = p->m_NarrationContainer.Get())
            for (int i = 0; i < c->Count(); ++i) add(c->At(i));
        add(p->m_Hint.Get());
        std::vector<NarrationElement*> inPage;
        p->GetGameObject()->GetComponentsInChildren(inPage, true);
        for (const NarrationElement* e : inPage) add(e);
        if (texts.empty()) continue;
        ++pages;
        Text* text = book->m_TheTextBoxTextElement.Get();
        GameObject* box = book->m_TheTextBox.Get();
        const std::string shown = text->GetText();
        for (const Shape& shape : shapes) {
            Screen::SetSize(shape.w, shape.h);
            Frames(2);
            std::vector<Rect> buttons;
            for (const Ref<GameObject>* b : {&book->m_HomeButton, &book->m_TheJigsawButton, &book->m_NextPageButton,
                                             &book->m_PrevPageButton, &book->m_PauseButton})
                if (b->Get() && (*b)->IsActiveInHierarchy()) buttons.push_back(ScreenRect(*b->Get()));
            std::string err;
            GameObject* area = ScriptPlayer::ResolveObjectPath("BookArea", err);
            ASSERT_NE(area, nullptr) << err;
            const Rect page16x9 = ScreenRect(*area);
            for (const std::string& t : texts) {
                text->SetText(t);
                Frame();
                const Rect r = ScreenRect(*box);
                const std::string where = PageList::Name(page) + " at " + shape.name + ": \"" + t + "\"";
                EXPECT_TRUE(r.x >= page16x9.x - 0.5f && r.XMax() <= page16x9.XMax() + 0.5f && r.y >= page16x9.y - 0.5f &&
                            r.YMax() <= page16x9.YMax() + 0.5f)
                    << where << ": the box leaves the page";
                for (const Rect& b : buttons) EXPECT_FALSE(Overlap(r, b)) << where << ": the box covers a button";
                TextBlock& block = text->Block();
                const Rect inner = block.GetRect();
                EXPECT_LE(block.ContentSize().y, inner.height + 0.5f) << where << ": lines cut off";
                int last = -1;
                for (const auto& w : block.WordBoxes()) {
                    EXPECT_NE(w.word, last) << where << ": a word broken between its letters";
                    last = w.word;
                }
                for (const auto& g : block.Glyphs())
                    EXPECT_TRUE(g.rect.x >= inner.x - 1 && g.rect.XMax() <= inner.XMax() + 1 && g.rect.y >= inner.y - 1 &&
                                g.rect.YMax() <= inner.YMax() + 1)
                        << where << ": a letter outside the box";
                if (shape.w == 1280 && block.ContentSize().y > tallest) {
                    tallest = block.ContentSize().y;
                    longestPage = PageList::Name(page);
                    longestText = t;
                }
                ++passages;
            }
        }
        text->SetText(shown);
    }
    EXPECT_GT(pages, 15);
    std::printf("large words: %d pages, %d passage layouts; the tallest is on %s\n", pages, passages, longestPage.c_str());

    // The tallest passage as the reader sees it, at 16:9 and 4:3.
    ASSERT_TRUE(m_Driver->GoTo(PageList::Find(longestPage)));
    for (const Shape& shape : {shapes[0], shapes[1]}) {
        Screen::SetSize(shape.w, shape.h);
        book->m_TheTextBoxTextElement->SetText(longestText);
        Frames(3);
        std::string err;
        EXPECT_TRUE(ScriptHooks::screenshot((m_Dir / ("large-" + longestPage + "-" + shape.name + ".png")).string(), err))
            << err;
    }

    // Normal words: the page's own slot.
    Screen::SetSize(1280, 720);
    Frames(2);
    Click("HomeButton");
    for (int i = 0; i < 120 && !m_Driver->AtRestOn("TITLE"); ++i) Frame();
    Click("TextSizeButton");
    ASSERT_EQ(Last()["reading"]["textSize"], "NORMAL");
    ASSERT_TRUE(m_Driver->GoTo(PageList::Find(longestPage)));
    Frames(2);
    const Vec2 slot = book->m_aPageTextBoxes[PageList::Find(longestPage)]->SizeDelta();
    const json size = Last()["reading"]["textBoxSize"];
    EXPECT_FLOAT_EQ(size[0].get<float>(), slot.x);
    EXPECT_FLOAT_EQ(size[1].get<float>(), slot.y);
    EXPECT_FLOAT_EQ(Last()["reading"]["fontSize"].get<float>(), 0.42f);
}

} // namespace
} // namespace pb
