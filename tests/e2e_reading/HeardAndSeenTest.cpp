// What the reader hears and sees of the bed page: the recorded mix holds the
// narration exactly on the frames the state dump says it plays, and a
// picture mid-sentence shows the spoken words coloured.
#include "BookRun.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/detail/AudioDecoder.h"
#include "platform/ui/Button.h"
#include "support/TempFolder.h"
#include <SDL_image.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pb {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

using test::Decode;

class HeardAndSeenTest : public test::BookRun {
protected:
    void TearDown() override { StopBook(); }
    test::TempFolder m_Dir{"pb-heard", test::TempFolder::KEEP_WHEN_ASKED};
};

// Every frame's window of the recording (from the frame's time, for one
// frame) against the dumps before and after that frame: where nothing plays the mix is silent; where only the
// narration plays, the window is the clip itself, played from the position
// the dump before gave to the one the dump after gives.
TEST_F(HeardAndSeenTest, TheRecordedMixHoldsTheNarrationWhereTheDumpSaysItPlays) {
    const fs::path wav = m_Dir / "mix.wav";
    StartBook(wav.string());
    Click("ReadOnlyButton");
    for (int i = 0; i < 40 * 30 && !(Last()["page"] == "BED" && Last()["nextPageThrob"] == true); ++i) Frame();
    ASSERT_EQ(Last()["nextPageThrob"], true);
    Frames(15);
    StopBook();

    const test::HeardMix heard = test::CheckMixAgainstDumps(m_Dumps, Decode(wav), fs::path(PB_BINARY_DIR) / "book");
    const int silent = heard.silent, voiced = heard.voiced, loud = heard.loud;
    EXPECT_GT(silent, 30) << "the title page and the pauses of the reading";
    EXPECT_GT(voiced, 400) << "three passages, about 17 s";
    EXPECT_GT(loud, voiced / 2);
    EXPECT_EQ(heard.clips.size(), 3u);
    std::printf("mix: %d silent frames, %d voiced frames (%d loud), largest sample difference %.2g\n", silent, voiced,
                loud, heard.worst);
}

struct Ink {
    int spoken = 0; // pixels of the spoken words' colour
    int unspoken = 0; // pixels of the text's own colour
};

// Pixels inside the bed page's text box (at the top, between its outlines)
// near the two colours of its text.
Ink CountInk(const fs::path& png) {
    Ink ink;
    SDL_Surface* raw = IMG_Load(png.string().c_str());
    EXPECT_NE(raw, nullptr) << png;
    if (!raw) return ink;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    auto near = [](const uint8_t* p, int r, int g, int b) {
        return std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) < 60;
    };
    for (int y = s->h * 6 / 100; y < s->h * 19 / 100; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = s->w * 17 / 100; x < s->w * 83 / 100; ++x) {
            ink.spoken += near(row + 4 * x, 0x34, 0x5a, 0xdc);
            ink.unspoken += near(row + 4 * x, 0x3b, 0x2a, 0x1f);
        }
    }
    SDL_FreeSurface(s);
    return ink;
}

// Three pictures of the first passage: while the page turns (no colour yet),
// after its first words and near its end. The spoken colour grows as the
// text's own colour shrinks.
TEST_F(HeardAndSeenTest, APictureMidSentenceShowsTheSpokenWordsColoured) {
    StartBook("", 1280, 720);
    Click("ReadOnlyButton");
    auto shootWhen = [&](const std::string& name, auto&& ready) {
        for (int i = 0; i < 600 && !ready(Last()); ++i) Frame();
        std::string err;
        EXPECT_TRUE(ScriptHooks::screenshot && ScriptHooks::screenshot((m_Dir / name).string(), err)) << err;
        return CountInk(m_Dir / name);
    };
    auto word = [](const json& d) { return d["narration"]["word"].get<int>(); };
    const Ink turning = shootWhen("turning.png", [](const json& d) { return d["animState"] != "IDLE"; });
    const Ink early = shootWhen("early.png", [&](const json& d) { return d["page"] == "BED" && word(d) >= 3; });
    const Ink late = shootWhen("late.png", [&](const json& d) { return word(d) >= 7; });
    EXPECT_EQ(Last()["narration"]["clip"], "narration/bed_1.ogg");
    const std::string box = Last()["textBox"]["text"];
    EXPECT_EQ(box, "<color=#345adc>This is Tobbin. Tobbin is a little</color> wizard. ");
    std::printf("ink (spoken, own colour): turning %d, %d; early %d, %d; late %d, %d\n", turning.spoken,
                turning.unspoken, early.spoken, early.unspoken, late.spoken, late.unspoken);
    EXPECT_LT(turning.spoken, 20);
    EXPECT_GT(early.spoken, 500);
    EXPECT_GT(early.unspoken, 500);
    EXPECT_GT(late.spoken, early.spoken * 3 / 2);
    EXPECT_LT(late.unspoken, early.unspoken / 2);
}

// The credits page's two links open the book's two web addresses (headless:
// the address is logged).
// The title's tune and popping letters, then the first page read aloud with
// its pictures tapped while the voice speaks: the mix never needs the
// limiter, so nothing is ever turned down under the voice.
TEST_F(HeardAndSeenTest, TheMixStaysBelowFullScaleOnTheTitleAndAReadingPage) {
    const fs::path wav = m_Dir / "mix.wav";
    StartBook(wav.string());
    Frames(6 * 30);
    Click("ReadAndPlayButton");
    auto narrating = [&] {
        for (const json& p : Last()["audio"]["playing"])
            if (p["object"] == "NarrationSource") return true;
        return false;
    };
    for (int i = 0; i < 10 * 30 && !(Last()["page"] == "BED" && narrating()); ++i) Frame();
    ASSERT_TRUE(narrating());
    // The clock, the calendar and the bed (1920x1080 picture pixels over three, at 640x360), together and apart.
    const Vec2 clock{473, 223}, calendar{520, 112}, bed{358, 258};
    for (const auto& round : {std::vector<Vec2>{clock, calendar, bed}, std::vector<Vec2>{bed, clock},
                              std::vector<Vec2>{calendar}, std::vector<Vec2>{clock, bed, calendar}}) {
        for (Vec2 p : round) Tap(p);
        Frames(20);
    }
    int touches = 0;
    for (const json& d : m_Dumps)
        for (const json& p : d["audio"]["playing"]) touches += p["clip"].is_string() && p["clip"].get<std::string>().rfind("sounds/", 0) == 0 && p["object"] != "NarrationSource";
    EXPECT_GT(touches, 0) << "the pictures answered";
    Frames(5 * 30);
    StopBook();

    const DecodedAudio mix = Decode(wav);
    float peak = 0;
    for (float v : mix.samples) peak = std::max(peak, std::abs(v));
    std::printf("peak of the title and the first page with touches: %.3f (%.1f dBFS)\n", peak, 20 * std::log10(peak));
    EXPECT_LT(peak, 0.99f);
    EXPECT_GT(peak, 0.3f) << "the voice and the sounds were heard";
}

} // namespace
} // namespace pb
