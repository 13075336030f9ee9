// A reader who opens the jigsaw mid-sentence and comes back: the passage cut
// off is heard again from its start, then the page reads on as if it had not
// been left; the recorded mix holds what the state dumps say plays.
#include "BookRun.h"
#include "Recording.h"
#include "support/TempFolder.h"
#include <filesystem>

namespace pb {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

struct ReturnCase {
    const char* name;
    const char* page;   // where the jigsaw is opened, read on to from the first page
    bool bThemePlays;   // the page's own theme tune, which goes on after the jigsaw
};

void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.name; }

const json* Narration(const json& dump) {
    for (const json& s : dump["audio"]["playing"])
        if (s["object"] == "NarrationSource") return &s;
    return nullptr;
}

bool ThemePlays(const json& dump) {
    for (const json& s : dump["audio"]["playing"])
        if (s["object"] == "Music") return true;
    return false;
}

class JigsawReturnTest : public test::BookRun, public ::testing::WithParamInterface<ReturnCase> {
protected:
    void TearDown() override { StopBook(); }
    bool RunUntil(const std::function<bool(const json&)>& pred, int maxFrames) {
        for (int i = 0; i < maxFrames && !pred(Last()); ++i) Frame();
        return pred(Last());
    }
    test::TempFolder m_Dir{"pb-jigsaw-return"};
    const fs::path m_Wav = m_Dir / "mix.wav";
};

TEST_P(JigsawReturnTest, ThePassageCutOffIsHeardAgainFromItsStart) {
    const ReturnCase& c = GetParam();
    StartBook(m_Wav.string());
    Click("ReadAndPlayButton");
    auto atRest = [](const std::string& page) {
        return [page](const json& d) { return d["page"] == page && d["animState"] == "IDLE" && !d["inputBlocked"]; };
    };
    ASSERT_TRUE(RunUntil(atRest("BED"), 150));
    // By name, not by a count of turns, so that a page added before it
    // leaves this test alone.
    for (int turn = 0; turn < 30 && Last()["page"] != c.page; ++turn) {
        const std::string from = Last()["page"];
        Click("NextPageButton");
        ASSERT_TRUE(RunUntil([&](const json& d) { return d["page"].is_string() && d["page"] != from && atRest(d["page"])(d); }, 150));
    }
    ASSERT_EQ(Last()["page"], c.page);

    // A second into a passage.
    ASSERT_TRUE(RunUntil([](const json& d) { return Narration(d) && (*Narration(d))["position"] >= 1.0; }, 150));
    const json before = Last()["narration"];
    const std::string clip = (*Narration(Last()))["clip"];
    Click("JigsawButton");
    Frames(45);
    EXPECT_EQ(Narration(Last()), nullptr) << "the voice is not heard over the jigsaw";
    Click("LeaveJigsawButton");
    const size_t back = m_Dumps.size() - 1;
    ASSERT_NE(Narration(Last()), nullptr) << "heard again at once";
    EXPECT_EQ((*Narration(Last()))["clip"], clip);
    EXPECT_LT((*Narration(Last()))["position"].get<double>(), 0.1);
    const json again = Last()["narration"];
    for (const char* field : {"container", "element", "override"}) EXPECT_EQ(again[field], before[field]) << field;

    // Heard whole, and then the page goes on from there.
    const double length = (*Narration(Last()))["position"].get<double>();
    double heardTo = length;
    for (int i = 0; i < 30 * 30 && Narration(Last()) && (*Narration(Last()))["clip"] == clip; ++i) {
        heardTo = (*Narration(Last()))["position"];
        Frame();
    }
    EXPECT_GT(heardTo, 2.0) << "the passage played on past where it was cut";
    if (before["container"].is_string()) {
        ASSERT_TRUE(RunUntil([](const json& d) { return Narration(d) != nullptr; }, 30)) << "the next passage follows";
        EXPECT_EQ(Last()["narration"]["element"], before["element"].get<int>() + 1);
    }
    EXPECT_EQ(Last()["page"], c.page);
    EXPECT_EQ(ThemePlays(Last()), c.bThemePlays);
    StopBook();

    // Every frame from the return on whose sources kept their volume: the mix
    // is the sum of what the dumps say played, from where they say.
    const DecodedAudio mix = test::Decode(m_Wav);
    test::BookClips clips;
    int compared = 0, voiced = 0;
    double worst = 0;
    for (size_t j = back; j < m_Dumps.size(); ++j) {
        const json& was = m_Dumps[j - 1]["audio"]["playing"];
        const json& now = m_Dumps[j]["audio"]["playing"];
        const int64_t w0 = std::lround(m_Dumps[j]["time"].get<double>() * test::MIX_RATE);
        std::vector<float> want(test::MIX_PER_FRAME, 0.0f);
        bool steady = true, narration = false;
        for (const json& s : now) {
            const json* prev = nullptr;
            for (const json& p : was)
                if (p["object"] == s["object"] && p["clip"] == s["clip"]) prev = &p;
            const bool started = !prev && s["position"].get<double>() < 0.05;
            if ((!prev && !started) || (prev && (*prev)["volume"] != s["volume"])) steady = false;
            if (!steady) break;
            const double from = prev ? (*prev)["position"].get<double>() : 0.0;
            const std::vector<float> part = test::PlayedWith(clips[s["clip"]], from, test::MIX_PER_FRAME,
                                                             s["pitch"].get<double>(), s["object"] == "Music");
            for (int i = 0; i < test::MIX_PER_FRAME; ++i)
                want[static_cast<size_t>(i)] += s["volume"].get<float>() * part[static_cast<size_t>(i)];
            narration = narration || s["object"] == "NarrationSource";
        }
        if (!steady || was.size() > now.size()) continue;
        double diff = 0;
        for (int i = 0; i < test::MIX_PER_FRAME; ++i)
            diff = std::max(diff, static_cast<double>(std::abs(mix.samples[static_cast<size_t>(2 * (w0 + i))] -
                                                                want[static_cast<size_t>(i)])));
        EXPECT_LT(diff, 3e-3) << "frame " << j << " after the return";
        worst = std::max(worst, diff);
        ++compared;
        voiced += narration;
    }
    EXPECT_GT(voiced, static_cast<int>((heardTo - 1.5) * 30)) << "the passage heard again, frame by frame";
    std::printf("%s: %d frames compared after the return, %d with the voice, largest difference %.2g\n", c.name,
                compared, voiced, worst);
}

// A passage paused (the pause button, or a tapped word) when the jigsaw
// opens is not over: back in the book it waits, paused at its start, and the
// page does not read on past it; resumed, it is heard from its start.
class PausedJigsawReturnTest : public test::BookRun {
protected:
    void TearDown() override { StopBook(); }
};

TEST_F(PausedJigsawReturnTest, APausedPassageWaitsForTheReader) {
    StartBook();
    Click("ReadAndPlayButton");
    for (int i = 0; i < 200 && !(Narration(Last()) && (*Narration(Last()))["position"] >= 1.0); ++i) Frame();
    ASSERT_EQ(Last()["page"], "BED");
    ASSERT_NE(Narration(Last()), nullptr);
    const std::string clip = (*Narration(Last()))["clip"];
    Click("PauseButton");
    Frames(2);
    ASSERT_TRUE(Last()["narration"]["paused"].get<bool>());
    const json before = Last()["narration"];
    Click("JigsawButton");
    Frames(45);
    Click("LeaveJigsawButton");
    Frames(90); // long enough for the page to have read on
    const json back = Last()["narration"];
    EXPECT_TRUE(back["paused"].get<bool>()) << back.dump();
    EXPECT_EQ(back["clip"], clip);
    for (const char* field : {"container", "element", "override"}) EXPECT_EQ(back[field], before[field]) << field;
    Click("PauseButton");
    Frames(3);
    ASSERT_NE(Narration(Last()), nullptr) << "resumed";
    EXPECT_EQ((*Narration(Last()))["clip"], clip);
    EXPECT_LT((*Narration(Last()))["position"].get<double>(), 0.3) << "from the passage's start";
}

INSTANTIATE_TEST_SUITE_P(Pages, JigsawReturnTest,
                         ::testing::Values(ReturnCase{"ReadingPage", "BED", false}, ReturnCase{"Map", "MAP", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pb
