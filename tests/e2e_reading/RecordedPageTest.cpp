// A parent's recording of the bed page, in one take, dropped into the book's
// narration folder and built with the book: a stand-in voice (festival's
// diphone voice, not the book's) whose word times are known says the page;
// the build aligns it, cuts it into the page's passages and the book reads
// them. What plays is the recording, and each word is coloured when the
// recorded voice says it.
#include "BookRun.h"
#include "narrate/BookVoice.h"
#include "narrate/NarrationScene.h"
#include "narrate/NarrationText.h"
#include "narrate/Narrator.h"
#include "narrate/Pcm16Wav.h"
#include "narrate/Synthesiser.h"
#include "support/TempFolder.h"
#include <unistd.h>
#include <algorithm>
#include <cmath>

namespace pb {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
constexpr double DT = 1.0 / 30.0;

// Where in the take a passage cut from it begins, in seconds: the offset at
// which the passage's loudness, in 5 ms windows, best follows the take's
// (the passage was levelled and encoded, so its samples are not the take's).
double OffsetInTake(const DecodedAudio& passage, const std::vector<float>& take, int rate) {
    EXPECT_EQ(passage.sampleRate, rate);
    const size_t w = static_cast<size_t>(rate / 200);
    auto envelope = [&](const std::vector<float>& s, size_t step) {
        std::vector<double> e;
        for (size_t at = 0; at + w * step <= s.size(); at += w * step) {
            double sum = 0;
            for (size_t i = 0; i < w; ++i) sum += static_cast<double>(s[at + i * step]) * s[at + i * step];
            e.push_back(std::sqrt(sum / static_cast<double>(w)));
        }
        return e;
    };
    const std::vector<double> p = envelope(passage.samples, static_cast<size_t>(passage.channels)),
                              t = envelope(take, 1);
    double best = -1;
    size_t at = 0;
    for (size_t o = 0; o + p.size() <= t.size(); ++o) {
        double dot = 0, energy = 1e-12;
        for (size_t i = 0; i < p.size(); ++i) {
            dot += p[i] * t[o + i];
            energy += t[o + i] * t[o + i];
        }
        if (dot / std::sqrt(energy) > best) best = dot / std::sqrt(energy), at = o;
    }
    return static_cast<double>(at * w) / rate;
}

class RecordedPageTest : public test::BookRun {
protected:
    void SetUp() override { fs::create_directories(m_Dir / "src"); }
    void TearDown() override { StopBook(); }
    test::TempFolder m_Dir{"pb-recorded"};
};

TEST_F(RecordedPageTest, TheRecordedVoiceIsHeardAndColoursEachWordWhenItSaysIt) {
    // The demo book's sources and built book, copied, with the cache of the
    // clips this build synthesised so that only the recorded page is made.
    const fs::path source = fs::path(PB_SOURCE_DIR) / "content/book", built = fs::path(PB_BINARY_DIR) / "book";
    const fs::path src = m_Dir / "src", book = m_Dir / "book";
    for (const char* part : {"scenes", "narration", "book.json"})
        fs::copy(source / part, src / part, fs::copy_options::recursive);
    fs::copy(built, book, fs::copy_options::recursive);
    fs::copy(fs::path(PB_BINARY_DIR) / "book-narrate-cache.json", m_Dir / "cache.json");

    // The page's text as the build reads it, and its passages.
    narrate::NarrationScene scene;
    ContentErrors errors;
    const fs::path bedScene = src / "scenes/Page_Bed.json";
    ASSERT_TRUE(scene.Parse(test::ReadText(bedScene), bedScene.string(), errors));
    const narrate::ClipUse* page = nullptr;
    for (const narrate::ClipUse& use : scene.Clips())
        if (use.clip == "narration/bed_page.ogg") page = &use;
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->parts.size(), 3u);

    // The stand-in reads the whole page in one take.
    narrate::VoiceSettings bookVoice;
    narrate::Lexicon lexicon;
    ASSERT_TRUE(narrate::BookVoice::Load(src, bookVoice, lexicon, errors));
    narrate::VoiceSettings standIn;
    standIn.voice = "kal_diphone";
    standIn.rate = 150;
    std::vector<narrate::Speech> said;
    std::string error;
    ASSERT_TRUE(narrate::Synthesiser::SpeakAll({page->text}, standIn, lexicon, 1, said, error)) << error;
    const narrate::SpeechClip& take = said[0].clip;
    std::vector<int16_t> s16;
    // Recorded at a sensible level: the stand-in voice itself reaches full scale.
    for (float v : take.samples) s16.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 16000)));
    std::ofstream(src / "narration/bed.wav", std::ios::binary) << narrate::Pcm16Wav::Encode(s16, take.sampleRate);

    narrate::NarrateOptions options;
    options.source = src;
    options.out = book;
    options.cache = m_Dir / "cache.json";
    narrate::NarrateSummary summary;
    ASSERT_TRUE(narrate::Narrator::Run(options, summary, errors)) << errors.List()[0].ToString();
    EXPECT_EQ(summary.aligned, 1);
    EXPECT_EQ(summary.recorded, 4) << "the page's clip and its three passages";
    EXPECT_EQ(summary.synthesised, 0);
    EXPECT_TRUE(fs::exists(src / "narration/bed.txt")) << "the labels, beside the recording";
    for (const ContentError& w : summary.warnings)
        ADD_FAILURE() << "a clean take is not warned about: " << w.ToString();

    // Each word's time in its passage, as the stand-in said it.
    std::map<std::string, std::vector<double>> truth;
    size_t word = 0;
    for (const narrate::ClipUse::Part& part : page->parts) {
        const double from = OffsetInTake(test::Decode(book / part.clip), take.samples, take.sampleRate);
        for (size_t n = narrate::NarrationText::WordCount(part.text); n > 0; --n)
            truth[part.clip].push_back(take.wordTimes[word++] - from);
    }
    ASSERT_EQ(word, take.wordTimes.size());

    // Read with the words and the voice on, recording what is heard.
    StartBook((m_Dir / "mix.wav").string(), 640, 360, book.string());
    Click("ReadOnlyButton");
    for (int i = 0; i < 60 * 30 && !(Last()["page"] == "BED" && Last()["nextPageThrob"] == true); ++i) Frame();
    ASSERT_EQ(Last()["nextPageThrob"], true);
    Frames(15);
    StopBook();

    const test::HeardMix heard = test::CheckMixAgainstDumps(m_Dumps, test::Decode(m_Dir / "mix.wav"), book);
    EXPECT_EQ(heard.clips,
              (std::set<std::string>{"narration/bed_1.ogg", "narration/bed_2.ogg", "narration/bed_3.ogg"}));
    EXPECT_GT(heard.voiced, 300);

    // When each word was first coloured (the frame's start, as its passage
    // plays), against when the voice says it.
    std::map<std::string, std::vector<double>> coloured;
    for (const json& d : m_Dumps) {
        if (!d.contains("page") || d["page"] != "BED" || d["animState"] != "IDLE") continue;
        const json* n = nullptr;
        for (const json& s : d["audio"]["playing"])
            if (s["object"] == "NarrationSource") n = &s;
        if (!n || !truth.count((*n)["clip"])) continue;
        std::vector<double>& at = coloured[(*n)["clip"]];
        const int words = test::ColouredWords(d["textBox"]["text"]);
        while (static_cast<int>(at.size()) < words) at.push_back((*n)["position"].get<double>() - DT);
    }
    std::vector<double> off;
    for (const auto& [clip, times] : truth) {
        ASSERT_EQ(coloured[clip].size(), times.size()) << clip << ": every word coloured";
        for (size_t i = 0; i < times.size(); ++i) {
            off.push_back(coloured[clip][i] - times[i]);
            EXPECT_GT(off.back(), -0.1) << clip << " word " << i << " coloured before it is said";
            EXPECT_LT(off.back(), 0.1 + DT) << clip << " word " << i << " coloured after it is said";
        }
    }
    std::sort(off.begin(), off.end());
    std::printf("recorded bed page: %zu words, colouring minus speech: median %.0f ms, from %.0f to %.0f ms\n",
                off.size(), 1000 * off[off.size() / 2], 1000 * off.front(), 1000 * off.back());
}

} // namespace
} // namespace pb
