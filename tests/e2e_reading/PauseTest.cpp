// The pause button on the real book: held mid-sentence the recorded mix is
// silent and the coloured words stay; resumed, the passage goes on from the
// very sample it was held at, with the colouring in step with the voice; a
// turn while held starts the next page's reading afresh; the button is
// there only on reading pages with the voice on.
#include "BookRun.h"
#include "book/PauseButton.h"
#include "jigsaw/AppManager.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/detail/AudioDecoder.h"
#include "support/TempFolder.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace pb {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr int RATE = 48000;
constexpr int PER_FRAME = RATE / 30;

using test::Decode;

// The largest sample of channel 0 in frames [from, from + n).
double Peak(const DecodedAudio& a, int64_t from, int64_t n) {
    double peak = 0;
    const int64_t frames = static_cast<int64_t>(a.samples.size()) / a.channels;
    for (int64_t i = std::max<int64_t>(from, 0); i < std::min(from + n, frames); ++i)
        peak = std::max(peak, static_cast<double>(std::abs(a.samples[static_cast<size_t>(i * a.channels)])));
    return peak;
}

// Channel 0 of a clip as the mixer plays it from `seconds` (linear
// interpolation to the mix's rate), against the mix from frame `at`: the
// largest difference.
double Mismatch(const DecodedAudio& clip, double seconds, const DecodedAudio& mix, int64_t at, int n) {
    const int64_t frames = static_cast<int64_t>(clip.samples.size()) / clip.channels;
    const double step = static_cast<double>(clip.sampleRate) / RATE;
    double pos = seconds * clip.sampleRate, worst = 0;
    auto sample = [&](int64_t k) { return k < frames ? clip.samples[static_cast<size_t>(k * clip.channels)] : 0.0f; };
    for (int i = 0; i < n; ++i, pos += step) {
        const int64_t i0 = static_cast<int64_t>(pos);
        const float f = static_cast<float>(pos - static_cast<double>(i0));
        const float want = sample(i0) + (sample(i0 + 1) - sample(i0)) * f;
        const float heard = mix.samples[static_cast<size_t>(2 * (at + i))];
        worst = std::max(worst, static_cast<double>(std::abs(heard - want)));
    }
    return worst;
}

bool NarrationPlays(const json& dump) {
    for (const json& p : dump["audio"]["playing"])
        if (p["object"] == "NarrationSource") return true;
    return false;
}

class PauseTest : public test::BookRun {
protected:
    void TearDown() override { StopBook(); }
    bool RunUntil(const std::function<bool()>& pred, int maxFrames) {
        for (int i = 0; i < maxFrames && !pred(); ++i) Frame();
        return pred();
    }
    const AudioSource& Source() const { return *m_Driver->Book()->m_NarrationAudioSource.Get(); }
    const PauseButton& Button() const { return *m_Driver->Book()->m_PauseButton->GetComponent<PauseButton>(); }
    test::TempFolder m_Dir{"pb-pause"};
};

TEST_F(PauseTest, HeldMidSentenceTheVoiceIsSilentAndGoesOnFromWhereItWasInStepWithTheWords) {
    const fs::path wav = m_Dir / "mix.wav";
    StartBook(wav.string());
    Click("ReadOnlyButton");
    // Mid-way through the first passage, a few words coloured and more to come.
    ASSERT_TRUE(RunUntil([&] { return Last()["page"] == "BED" && Last()["narration"]["word"] == 4; }, 30 * 30));
    Frames(5);
    const NarrationElement* passage = m_Driver->Book()->m_CurrNarration->At(0);
    ASSERT_NE(passage, nullptr);
    const std::vector<float> times = passage->m_WordStartTimes;
    const std::string clipName = Last()["narration"]["clip"];
    ASSERT_LT(Last()["narration"]["word"].get<size_t>(), times.size() - 2) << "words left to be spoken";

    Click("PauseButton");
    const size_t heldFrom = m_Dumps.size();
    ASSERT_EQ(Last()["narration"]["paused"], true);
    EXPECT_TRUE(Button().IsShowingPaused()) << "the play face while held";
    const double heldAt = Source().GetTime();
    const json heldWords = Last()["narration"]["word"];
    const json heldText = Last()["textBox"]["text"];
    Frames(75);
    for (size_t j = heldFrom; j < m_Dumps.size(); ++j) {
        const json& dump = m_Dumps[j];
        ASSERT_EQ(dump["narration"]["paused"], true) << "frame " << j;
        EXPECT_FALSE(NarrationPlays(dump)) << "frame " << j;
        EXPECT_EQ(dump["narration"]["word"], heldWords) << "frame " << j;
        EXPECT_EQ(dump["textBox"]["text"], heldText) << "the coloured words stay, frame " << j;
        EXPECT_EQ(dump["nextPageThrob"], false) << "frame " << j;
        EXPECT_EQ(dump["page"], "BED");
    }
    EXPECT_DOUBLE_EQ(Source().GetTime(), heldAt);

    const size_t resumedFrom = m_Dumps.size();
    Click("PauseButton");
    EXPECT_EQ(Last()["narration"]["paused"], false);
    EXPECT_FALSE(Button().IsShowingPaused());
    // The rest of the page: its passages read on to the next-page throb.
    ASSERT_TRUE(RunUntil([&] { return Last()["nextPageThrob"] == true; }, 40 * 30));
    StopBook();

    const DecodedAudio mix = Decode(wav);
    ASSERT_EQ(static_cast<int64_t>(mix.samples.size()) / 2, static_cast<int64_t>(m_Dumps.size() + 1) * PER_FRAME);
    auto windowOf = [&](size_t j) { return std::lround(m_Dumps[j]["time"].get<double>() * RATE); };
    // Heard before the pause, silence from the frame after the press until the resume.
    double before = 0;
    for (size_t j = heldFrom - 12; j < heldFrom - 2; ++j) before = std::max(before, Peak(mix, windowOf(j), PER_FRAME));
    EXPECT_GT(before, 0.05) << "the voice was heard before the pause";
    for (size_t j = heldFrom; j < resumedFrom; ++j)
        EXPECT_EQ(Peak(mix, windowOf(j), PER_FRAME), 0.0) << "frame " << j << " of the pause";

    // After it, frame by frame, the clip itself from the sample it was held
    // at; and the words coloured are those whose time the voice has reached
    // (one a frame at most: a frame late at a word's start).
    const DecodedAudio clip = Decode(fs::path(PB_BINARY_DIR) / "book" / clipName);
    double from = heldAt;
    int compared = 0, coloured = 0;
    std::vector<std::string> heardAfter;
    for (size_t j = resumedFrom; j < m_Dumps.size(); ++j) {
        const json& dump = m_Dumps[j];
        for (const json& p : dump["audio"]["playing"])
            if (p["object"] == "NarrationSource" && (heardAfter.empty() || heardAfter.back() != p["clip"]))
                heardAfter.push_back(p["clip"]);
        if (dump["narration"]["clip"] != clipName || !NarrationPlays(dump)) continue;
        EXPECT_LT(Mismatch(clip, from, mix, windowOf(j), PER_FRAME), 3e-3) << "from " << from << " s, frame " << j;
        ++compared;
        const double t = dump["narration"]["position"];
        from = t;
        const auto spoken =
            static_cast<int>(std::upper_bound(times.begin(), times.end(), static_cast<float>(t)) - times.begin());
        const int words = dump["narration"]["word"];
        EXPECT_TRUE(words == spoken || words == spoken - 1)
            << words << " words coloured at " << t << " s, " << spoken << " spoken, frame " << j;
        coloured = words;
    }
    EXPECT_NEAR(compared / 30.0,
                static_cast<double>(clip.samples.size()) / clip.channels / clip.sampleRate - heldAt, 0.1)
        << "the rest of the passage, as long as what was left of it";
    EXPECT_GE(coloured, static_cast<int>(times.size()) - 1) << "coloured to its last words";
    ASSERT_FALSE(heardAfter.empty());
    EXPECT_EQ(heardAfter.front(), clipName) << "the same passage first";
    EXPECT_GT(heardAfter.size(), 1u) << "and the page's next passages after it";
}

TEST_F(PauseTest, ATurnWhileHeldReadsTheNextPageFromItsStart) {
    StartBook();
    Click("ReadOnlyButton");
    ASSERT_TRUE(RunUntil([&] { return Last()["page"] == "BED" && Last()["narration"]["word"] == 3; }, 30 * 30));
    Click("PauseButton");
    ASSERT_EQ(Last()["narration"]["paused"], true);
    const std::string next = test::PageName(m_Driver->Book()->GetCurrPage()->GetNextPageID());
    Click("NextPageButton");
    ASSERT_TRUE(RunUntil([&] { return m_Driver->AtRestOn(next) && NarrationPlays(Last()); }, 10 * 30));
    EXPECT_EQ(Last()["narration"]["paused"], false) << "the turn ended the pause";
    EXPECT_NE(Last()["narration"]["clip"], "narration/bed_1.ogg");
    EXPECT_LT(Last()["narration"]["position"].get<double>(), 0.5) << "the new page from its start";
    EXPECT_FALSE(Button().IsShowingPaused());
    // Held again and home: the title, silent, without the button.
    Click("PauseButton");
    ASSERT_EQ(Last()["narration"]["paused"], true);
    Click("HomeButton");
    ASSERT_TRUE(RunUntil([&] { return m_Driver->AtRestOn(TheBook::PAGE_ID::TITLE); }, 10 * 30));
    Frames(10);
    EXPECT_EQ(Last()["narration"]["paused"], false);
    EXPECT_FALSE(NarrationPlays(Last()));
    EXPECT_FALSE(m_Driver->Book()->m_PauseButton->IsActiveInHierarchy());
}

TEST_F(PauseTest, TheButtonIsOnReadingPagesWhileTheVoiceIsOn) {
    StartBook();
    const GameObject& button = *m_Driver->Book()->m_PauseButton.Get();
    EXPECT_FALSE(button.IsActiveInHierarchy()) << "not on the title";
    Click("ReadAndPlayButton");
    ASSERT_TRUE(RunUntil([&] { return m_Driver->AtRestOn(m_Driver->Book()->m_FirstPage); }, 10 * 30));
    EXPECT_TRUE(button.IsActiveInHierarchy()) << "on a reading page";
    Click("JigsawButton");
    EXPECT_FALSE(button.IsActiveInHierarchy()) << "not in the jigsaw";
    Click("LeaveJigsawButton");
    Frames(2);
    EXPECT_TRUE(button.IsActiveInHierarchy()) << "back on the page";
    Click("HomeButton");
    ASSERT_TRUE(RunUntil([&] { return m_Driver->AtRestOn(TheBook::PAGE_ID::TITLE); }, 10 * 30));
    Click("VoiceButton");
    ASSERT_EQ(Last()["wantVoice"], false);
    Click("ReadOnlyButton");
    ASSERT_TRUE(RunUntil([&] { return m_Driver->AtRestOn(m_Driver->Book()->m_FirstPage); }, 10 * 30));
    EXPECT_FALSE(button.IsActiveInHierarchy()) << "not with the voice off";
}

} // namespace
} // namespace pb
