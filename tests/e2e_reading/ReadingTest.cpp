// The demo book read from its first page, in the four settings of the main
// menu's words and voice switches: what the text box shows and what the
// narration plays, frame by frame, until the next-page button throbs.
#include "BookRun.h"
#include "platform/core/Transform.h"
#include "platform/ui/Text.h"
#include <fstream>
#include <map>

namespace pb {
namespace {

using json = nlohmann::json;

using test::CLOSE;
using test::ColouredWords;
using test::OPEN;
constexpr double DT = 1.0 / 30.0;

struct Passage {
    std::string text;
    std::vector<float> times;
};

// The bed page's passages as the build wrote them, by clip.
std::map<std::string, Passage> BedPassages() {
    std::map<std::string, Passage> m;
    json scene = json::parse(std::ifstream(std::string(PB_BINARY_DIR) + "/book/scenes/Page_Bed.json"));
    test::ForEachObject(scene, [&](const json& o) {
        if (o.contains("components"))
            for (const json& c : o["components"])
                if (c["type"] == "NarrationElement")
                    m[c["fields"]["m_TheSample"]] = {c["fields"]["m_TheText"], c["fields"]["m_WordStartTimes"]};
    });
    return m;
}

std::string Label(const char* button) {
    std::string err;
    GameObject* go = ScriptPlayer::ResolveObjectPath(button, err);
    Transform* t = go ? go->GetTransform().Find("Label") : nullptr;
    Text* text = t ? t->GetGameObject()->GetComponent<Text>() : nullptr;
    return text ? text->GetText() : "(no label)";
}

// The narration source's entry among the playing sources, or null.
const json* NarrationPlaying(const json& dump) {
    for (const json& s : dump["audio"]["playing"])
        if (s["object"] == "NarrationSource") return &s;
    return nullptr;
}

std::string Plain(std::string s) {
    for (const std::string& tag : {OPEN, CLOSE})
        for (size_t p; (p = s.find(tag)) != std::string::npos;) s.erase(p, tag.size());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

struct Setting {
    const char* name;
    bool words, voice;
};

class ReadingTest : public test::BookRun, public ::testing::WithParamInterface<Setting> {
protected:
    // From the title page: the switches as the setting asks, then the
    // read-only start, then the bed page read to its end (stepping with the
    // next-text button while it is shown), then two more seconds.
    void ReadTheBedPage() {
        StartBook();
        EXPECT_EQ(Label("WordsButton"), "On");
        EXPECT_EQ(Label("VoiceButton"), "On");
        if (!GetParam().words) {
            Click("WordsButton");
            EXPECT_EQ(Label("WordsButton"), "Off") << "on the frame of the click";
            EXPECT_EQ(Label("VoiceButton"), "On");
        }
        if (!GetParam().voice) {
            Click("VoiceButton");
            EXPECT_EQ(Label("VoiceButton"), "Off") << "on the frame of the click";
        }
        EXPECT_EQ(Last()["wantText"], GetParam().words);
        EXPECT_EQ(Last()["wantVoice"], GetParam().voice);
        Click("ReadOnlyButton");
        m_From = m_Dumps.size();
        int shownFor = 0, after = -1;
        for (int i = 0; i < 40 * 30 && after < 60; ++i) {
            Frame();
            const json& d = Last();
            if (after >= 0) ++after;
            else if (d["page"] == "BED" && d["nextPageThrob"] == true) after = 0;
            shownFor = d["nextTextButton"]["shown"] == true && d["animState"] == "IDLE" ? shownFor + 1 : 0;
            if (shownFor == 45) {
                Click("NextTextButton");
                ++m_Clicks;
                shownFor = 0;
            }
        }
        ASSERT_EQ(after, 60) << "the bed page was never read to its end";
    }
    // The narration clips in the order they played, with the silent dumps
    // between each and the one before.
    std::vector<std::pair<std::string, int>> ClipRuns() const {
        std::vector<std::pair<std::string, int>> runs;
        int silent = 0;
        std::string last;
        for (size_t i = m_From; i < m_Dumps.size(); ++i) {
            const json* n = NarrationPlaying(m_Dumps[i]);
            if (!n) {
                ++silent;
                last.clear();
                continue;
            }
            if ((*n)["clip"] != last) runs.push_back({(*n)["clip"], silent});
            last = (*n)["clip"];
            silent = 0;
        }
        return runs;
    }
    // The first dump on which the next-page button throbs; it throbs on every one after.
    size_t FirstThrob() const {
        size_t first = 0;
        for (size_t i = m_From; i < m_Dumps.size(); ++i) {
            if (m_Dumps[i]["nextPageThrob"] == true && !first) first = i;
            if (first) {
                EXPECT_EQ(m_Dumps[i]["nextPageThrob"], true) << "dump " << i;
            }
        }
        return first;
    }
    size_t m_From = 0;
    int m_Clicks = 0;
};

TEST_P(ReadingTest, TheBedPageIsReadAsTheSwitchesSay) {
    ReadTheBedPage();
    if (HasFatalFailure()) return;
    const Setting& s = GetParam();
    const std::map<std::string, Passage> passages = BedPassages();
    ASSERT_EQ(passages.size(), 3u);
    std::vector<std::string> texts; // the box's texts, markup taken off, in order
    size_t lastVoiced = 0;
    for (size_t i = m_From; i < m_Dumps.size(); ++i) {
        const json& d = m_Dumps[i];
        const bool onBed = d["page"] == "BED" || d["animState"] != "IDLE";
        if (!onBed) continue;
        const std::string box = d["textBox"]["text"];
        EXPECT_EQ(d["textBox"]["shown"], s.words) << "dump " << i;
        if (s.words && (texts.empty() || texts.back() != Plain(box))) texts.push_back(Plain(box));
        const json* n = NarrationPlaying(d);
        if (!s.voice) {
            EXPECT_EQ(n, nullptr) << "nothing is voiced";
        }
        if (s.words && !s.voice) {
            EXPECT_EQ(ColouredWords(box), -1) << "never coloured: " << box;
        }
        if (s.words) {
            EXPECT_EQ(d["nextTextButton"]["shown"], !s.voice && texts.size() < 3) << "dump " << i;
        }
        if (!n) continue;
        lastVoiced = i;
        EXPECT_FLOAT_EQ((*n)["volume"].get<float>(), 1.0f);
        if (!s.words) continue;
        // The words coloured are those that had begun when the frame started
        // (the dump is taken after the frame's sound has been mixed).
        const std::string clip = (*n)["clip"];
        ASSERT_TRUE(passages.count(clip)) << clip;
        const Passage& p = passages.at(clip);
        EXPECT_EQ(Plain(box), p.text);
        const double before = (*n)["position"].get<double>() - DT;
        int begun = 0;
        bool close = false;
        for (float t : p.times) {
            begun += t <= before + 1e-4;
            close = close || std::abs(t - before) < 2e-3;
        }
        if (!close && d["animState"] == "IDLE") {
            EXPECT_EQ(ColouredWords(box), begun > 0 ? std::min<int>(begun, static_cast<int>(p.times.size())) : -1)
                << clip << " at " << before << " s: " << box;
        }
    }
    const std::vector<std::pair<std::string, int>> runs = ClipRuns();
    const size_t throb = FirstThrob();
    ASSERT_GT(throb, m_From);
    if (s.words && s.voice) {
        // Auto-continue: after each clip, two silent dumps (the one whose mix
        // ended it and the first silent frame), then the next passage.
        ASSERT_EQ(runs.size(), 3u);
        EXPECT_EQ(runs[0].first, "narration/bed_1.ogg");
        EXPECT_EQ(runs[1], (std::pair<std::string, int>{"narration/bed_2.ogg", 2}));
        EXPECT_EQ(runs[2], (std::pair<std::string, int>{"narration/bed_3.ogg", 2}));
        EXPECT_EQ(throb, lastVoiced + 2) << "read on the first silent frame after the last clip";
        EXPECT_EQ(Last()["autoContinue"], "WAITING_FOR_NEXT");
    } else if (s.voice) {
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].first, "narration/bed_page.ogg");
        EXPECT_EQ(throb, lastVoiced + 2);
        EXPECT_EQ(Last()["autoContinue"], "IDLE");
    } else {
        EXPECT_TRUE(runs.empty());
        EXPECT_EQ(Last()["autoContinue"], "IDLE");
    }
    if (s.words) {
        std::vector<std::string> want;
        for (const auto& kv : passages) want.push_back(kv.second.text); // bed_1, bed_2, bed_3
        EXPECT_EQ(texts, want);
    }
    if (s.words && !s.voice) {
        EXPECT_EQ(m_Clicks, 2) << "two steps of the next-text button";
        // Read once the last passage is up: the dump of the second click's release.
        EXPECT_EQ(m_Dumps[throb]["textBox"]["text"], passages.at("narration/bed_3.ogg").text);
        EXPECT_EQ(m_Dumps[throb - 1]["textBox"]["text"], passages.at("narration/bed_2.ogg").text);
        bool flashed = false;
        for (size_t i = m_From; i < throb; ++i)
            flashed = flashed || m_Dumps[i]["nextTextButton"]["colour"][0].get<float>() < 0.5f;
        EXPECT_TRUE(flashed) << "the button flashes while it waits";
    } else {
        EXPECT_EQ(m_Clicks, 0);
    }
    if (!s.voice && !s.words) {
        // Nothing to wait for: read at the first queue check after the turn,
        // on the frame after the one that ends it.
        size_t rest = 0;
        for (size_t i = m_From; i < m_Dumps.size() && !rest; ++i)
            if (m_Dumps[i]["page"] == "BED") rest = i;
        EXPECT_EQ(throb, rest + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, ReadingTest,
                         ::testing::Values(Setting{"WordsAndVoice", true, true}, Setting{"VoiceOnly", false, true},
                                           Setting{"WordsOnly", true, false}, Setting{"NeitherWordsNorVoice", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pb
