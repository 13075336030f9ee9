// The narration step of the content build over a small book: clips and
// scenes into the built book, only what changed made again, recordings with
// their label files (written by aligning them when missing, then kept), a
// page read in one take, and refusals that fail the step.
#include "narrate/Loudness.h"
#include "narrate/NarrateCache.h"
#include "narrate/Narrator.h"
#include "narrate/Pcm16Wav.h"
#include "narrate/Synthesiser.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/detail/AudioDecoder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pb::narrate {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Three clips come from this one scene: the page's own and one for each element. The first text
// has 3 pieces. The second has 6, because its double space yields an empty piece and the dash
// stands alone: "Tobbin's", "", "hat", "—", "22", "stars!". Tests reach the elements as child 0
// and child 1 and expect these counts, so an edit here reaches most of the tests below.
const char* BED = R"({"objects": [
  {"id": "page", "components": [{"type": "Page", "fields": {"m_Narration": "narration/bed_page.ogg", "m_NarrationContainer": "#c"}}],
   "children": [
    {"id": "one", "components": [{"type": "NarrationElement", "fields": {"m_TheText": "It was bedtime.", "m_TheSample": "narration/bed_1.ogg"}}]},
    {"id": "two", "components": [{"type": "NarrationElement", "fields": {"m_TheText": "Tobbin's  hat — 22 stars!", "m_TheSample": "narration/bed_2.ogg"}}]},
    {"id": "c", "components": [{"type": "NarrationContainer", "fields": {"m_Elements": ["#one", "#two"]}}]}]}]})";

// No narration, and laid out as no JSON writer would: copied byte for byte.
const char* PLAIN = "{ \"objects\" : [ {\"name\":\"Sky\" ,\"transform\": {\"position\": [1.50, 2, 0]}} ] }\n";

// Clip and text are pasted between the quotes unescaped, so neither may contain a quote or a
// backslash. The element sits at /objects/0/components/0 with no page around it, which is the path
// that the expected error messages spell out.
std::string ElementScene(const std::string& clip, const std::string& text) {
    return R"({"objects": [{"components": [{"type": "NarrationElement", "fields": {"m_TheSample": ")" + clip +
           R"(", "m_TheText": ")" + text + R"("}}]}]})";
}

// GoogleTest makes a new fixture object for each test, but within a test the source, the built
// book and the cache file stay in place between calls of Run(). The counts in a later build
// therefore depend on the builds before it.
class NarratorTest : public ::testing::Test {
protected:
    // The voice is left unset, and the lexicon gets an entry for "Tobbin" because a word that the
    // voice does not know fails the step. The empty scenes folder lets a test run a build before
    // writing a scene.
    void SetUp() override {
        m_Options.source = m_Dir / "src";
        m_Options.out = m_Dir / "book";
        m_Options.cache = m_Dir / "narrate-cache.json";
        fs::create_directories(m_Options.source / "scenes");
        Write("narration/lexicon.txt", "TOBBIN T AA1 B IH0 N\n");
    }

    // The path is relative to the source folder, and an existing file is replaced, which is how
    // tests edit a scene. The temporary stream closes at the end of its statement, so the bytes
    // are in the file before a following Run(). Binary mode keeps line ends as given for the byte
    // comparisons.
    void Write(const fs::path& rel, std::string_view bytes) {
        const fs::path p = m_Options.source / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string rather than an error, so a test that
    // cares whether a file is there checks fs::exists itself.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    json BuiltScene(const std::string& name) const { return json::parse(Read(m_Options.out / "scenes" / name)); }
    // Fits the layout of BED: a child of the first object, with the narration component first. The
    // constant operator[] of the JSON library does not create missing keys, so the path must
    // exist; scenes from ElementScene have no children and are read by hand.
    static json Element(const json& scene, int child) {
        return scene["objects"][0]["children"][child]["components"][0]["fields"];
    }
    // A built clip as the game will decode it.
    DecodedAudio Built(const std::string& clip) const {
        // Decode receives a pointer into this string, so it must stay alive during the call.
        const std::string bytes = Read(m_Options.out / clip);
        DecodedAudio pcm;
        std::string error;
        // A failed decode is recorded without stopping the test; the caller then goes on with
        // whatever is in pcm.
        EXPECT_TRUE(AudioDecoder::Decode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, pcm, error))
            << clip << ": " << error;
        return pcm;
    }
    // Measured on the decoded samples, so it includes what encoding did to the length.
    double BuiltLength(const std::string& clip) const { return AudioClip(clip, Built(clip)).Length(); }
    double SpeechDb(const std::string& clip) const {
        const DecodedAudio a = Built(clip);
        return Loudness::Measure(a.samples, a.sampleRate).speechDb;
    }

    // The errors start afresh so that Messages() speaks of the latest build alone. The summary is
    // handed over as it is: tests expect Run to set its counts anew, for example 0 synthesised
    // straight after a build with 3.
    bool Run() {
        m_Errors = ContentErrors{};
        return Narrator::Run(m_Options, m_Summary, m_Errors);
    }
    // One line for each error, in list order. Refusal tests compare the whole string, so an
    // additional error or a changed order fails them too.
    std::string Messages() const {
        std::string s;
        for (const auto& e : m_Errors.List()) s += e.ToString() + "\n";
        return s;
    }

    test::TempFolder m_Dir{"pb-narrate"};
    NarrateOptions m_Options;
    NarrateSummary m_Summary;
    ContentErrors m_Errors;
};

// Follows one narrated and one plain scene through a first build, when nothing is cached and each
// of the three clips in BED must be made.
TEST_F(NarratorTest, BuildsEveryClipAndSceneAndLeavesTheSourcesAlone) {
    Write("scenes/Bed.json", BED);
    Write("scenes/Plain.json", PLAIN);
    ASSERT_TRUE(Run()) << Messages();
    EXPECT_EQ(m_Summary.scenes, 2);
    EXPECT_EQ(m_Summary.narratedScenes, 1);
    EXPECT_EQ(m_Summary.synthesised, 3);

    // The word times belong in the built copy; the author's scene must keep its bytes.
    EXPECT_EQ(Read(m_Options.source / "scenes/Bed.json"), BED);
    EXPECT_EQ(Read(m_Options.out / "scenes/Plain.json"), PLAIN);

    const json bed = BuiltScene("Bed.json");
    // Pairs each child of BED with its clip and the number of pieces its text splits into,
    // counting the empty piece and the lone dash.
    const struct {
        int child;
        const char* clip;
        size_t words;
    } elements[] = {{0, "narration/bed_1.ogg", 3}, {1, "narration/bed_2.ogg", 6}};
    for (const auto& e : elements) {
        const json f = Element(bed, e.child);
        EXPECT_EQ(f["m_TheSample"], e.clip);
        ASSERT_TRUE(f.contains("m_WordStartTimes")) << e.clip;
        const auto t = f["m_WordStartTimes"].get<std::vector<double>>();
        // Fatal, since a wrong count would make the checks below meaningless.
        ASSERT_EQ(t.size(), e.words) << e.clip;
        const double length = BuiltLength(e.clip);
        EXPECT_GT(length, 0.5) << e.clip;
        for (size_t i = 0; i < t.size(); ++i) {
            EXPECT_LE(t[i], length) << e.clip;
            if (i) {
                // Equal neighbours are allowed: an unspoken piece, such as the dash or the empty
                // one, takes the time of the word before it.
                EXPECT_GE(t[i], t[i - 1]) << e.clip;
            }
        }
    }
    // The whole-page clip speaks both elements: longer than either.
    EXPECT_GT(BuiltLength("narration/bed_page.ogg"), BuiltLength("narration/bed_2.ogg") + 0.5);
    // Word times go to the elements; the Page component refers to a clip but gets no times.
    EXPECT_FALSE(bed["objects"][0]["components"][0]["fields"].contains("m_WordStartTimes"));
}

// A chain of builds in which each step changes one thing and counts what is remade. The steps rely
// on their order, because each is compared with the cache left by the one before.
TEST_F(NarratorTest, MakesAClipAgainOnlyWhenItsTextOrTheVoiceChanged) {
    Write("scenes/Bed.json", BED);
    ASSERT_TRUE(Run()) << Messages();
    // An equal write time later shows that the clip was not even rewritten with the same bytes.
    const auto stamp = fs::last_write_time(m_Options.out / "narration/bed_1.ogg");
    const std::string scene = Read(m_Options.out / "scenes/Bed.json");

    ASSERT_TRUE(Run()) << Messages();
    EXPECT_EQ(m_Summary.synthesised, 0);
    EXPECT_EQ(m_Summary.unchanged, 3);
    EXPECT_EQ(fs::last_write_time(m_Options.out / "narration/bed_1.ogg"), stamp);
    EXPECT_EQ(Read(m_Options.out / "scenes/Bed.json"), scene) << "times from the cache are the times made";

    // A new text for one element: that clip and the whole page's.
    std::string edited = BED;
    // 15 is the length of "It was bedtime.", so the whole text is swapped. If BED lost that
    // sentence, find would return npos and replace would throw.
    edited.replace(edited.find("It was bedtime."), 15, "It was late.");
    Write("scenes/Bed.json", edited);
    ASSERT_TRUE(Run()) << Messages();
    // The edited passage and the page clip that also speaks it are remade; bed_2 is the one left
    // unchanged.
    EXPECT_EQ(m_Summary.synthesised, 2);
    EXPECT_EQ(m_Summary.unchanged, 1);

    // Setting the voice and moving its rate affects all three clips. It stays set for the rest of
    // the test, so the following builds differ from one another by the lexicon or the deleted
    // file, not by the voice.
    m_Options.voice = VoiceSettings{};
    m_Options.voice->rate += 10;
    ASSERT_TRUE(Run()) << Messages();
    EXPECT_EQ(m_Summary.synthesised, 3);

    // A lexicon entry changes only the clips whose words use it.
    Write("narration/lexicon.txt", "TOBBIN T AO1 B IH0 N\n");
    ASSERT_TRUE(Run()) << Messages();
    EXPECT_EQ(m_Summary.synthesised, 2) << "Tobbin's clip and the whole page's";
    Write("narration/lexicon.txt", "TOBBIN T AO1 B IH0 N\nSHEEP SH IY1 P\n");
    ASSERT_TRUE(Run()) << Messages();
    // No text in the book contains "sheep", so a longer lexicon file by itself must not remake
    // anything.
    EXPECT_EQ(m_Summary.synthesised, 0);

    // A clip deleted from the built book is made again.
    fs::remove(m_Options.out / "narration/bed_2.ogg");
    ASSERT_TRUE(Run()) << Messages();
    EXPECT_EQ(m_Summary.synthesised, 1);
    EXPECT_TRUE(fs::exists(m_Options.out / "narration/bed_2.ogg"));
}

// Runs through a passage's whole life: synthetic, then recorded, then synthetic again after the
// recording is taken away. The first build's bytes are kept to compare with the last.
TEST_F(NarratorTest, ARecordingWithItsLabelsReplacesTheSyntheticClip) {
    Write("scenes/Bed.json", BED);
    ASSERT_TRUE(Run()) << Messages();
    const std::string synthetic = Read(m_Options.out / "narration/bed_1.ogg");
    // A 2-second recording of "It was bedtime." and an OGG one for the second element.
    std::vector<int16_t> hum(44100);
    // 44100 samples at 22050 Hz make 2 s. The amplitude of 3000 is under a tenth of full scale, so
    // the later loudness check passes only if the build raises the level.
    for (size_t i = 0; i < hum.size(); ++i) hum[i] = static_cast<int16_t>(3000 * std::sin(0.06 * static_cast<double>(i)));
    Write("narration/bed_1.wav", Pcm16Wav::Encode(hum, 22050));
    // Each label line is start, end and text, separated by tabs. The starts become the word times;
    // the second label's end, 0.6, does not appear in the built scene.
    Write("narration/bed_1.txt", "0.100000\t0.100000\tIt\n0.400000\t0.600000\twas\n0.9\t0.9\tbedtime.\n");
    Write("narration/bed_2.ogg", Read(PB_SOURCE_DIR "/tests/narrate/data/tone_1200ms.ogg"));
    // Six labels for the six pieces of the second text, with their text left empty. The last one
    // ends at 1.2 s, just at the end of the tone, which is still accepted.
    Write("narration/bed_2.txt", "0\t0\t\n0.1\t0.1\t\n0.2\t0.2\t\n0.3\t0.3\t\n0.4\t0.4\t\n1.1\t1.2\t\n");
    ASSERT_TRUE(Run()) << Messages();
    EXPECT_EQ(m_Summary.recorded, 3) << "both passages, and the page's clip joined from them";
    EXPECT_EQ(m_Summary.synthesised, 0);
    // Both recordings came with label files, so there was nothing to align.
    EXPECT_EQ(m_Summary.aligned, 0);

    const json bed = BuiltScene("Bed.json");
    EXPECT_EQ(Element(bed, 0)["m_WordStartTimes"], json({0.1, 0.4, 0.9}));
    EXPECT_EQ(Element(bed, 1)["m_TheSample"], "narration/bed_2.ogg");
    EXPECT_EQ(Element(bed, 1)["m_WordStartTimes"], json({0.0, 0.1, 0.2, 0.3, 0.4, 1.1}));
    EXPECT_NEAR(BuiltLength("narration/bed_1.ogg"), 2.0, 0.001);
    EXPECT_NEAR(BuiltLength("narration/bed_2.ogg"), 1.2, 0.01);
    EXPECT_NEAR(SpeechDb("narration/bed_1.ogg"), Loudness::TARGET_DB, 0.5) << "a recording is levelled too";
    // The two passages one after the other, with a reader's pause between
    // them and a short tail, in the recorded voice only.
    EXPECT_NEAR(BuiltLength("narration/bed_page.ogg"), 2.0 + 0.8 + 1.2 + 0.35, 0.25);

    // Unchanged, a recording is not encoded again; taken away, the synthetic clip comes back.
    const auto stamp = fs::last_write_time(m_Options.out / "narration/bed_1.ogg");
    ASSERT_TRUE(Run()) << Messages();
    EXPECT_EQ(m_Summary.unchanged, 3);
    EXPECT_EQ(fs::last_write_time(m_Options.out / "narration/bed_1.ogg"), stamp);
    // The label file bed_1.txt stays behind, and without its recording it must not keep the
    // synthetic clip from returning.
    fs::remove(m_Options.source / "narration/bed_1.wav");
    ASSERT_TRUE(Run()) << Messages();
    // With bed_1 synthetic again, the page can no longer be joined from recordings, so its clip is
    // synthesised as well.
    EXPECT_EQ(m_Summary.synthesised, 2) << "the passage and the page's clip";
    // Compares whole files, so synthesis and encoding must give the same bytes for the same text
    // and voice.
    EXPECT_EQ(Read(m_Options.out / "narration/bed_1.ogg"), synthetic);
    ASSERT_EQ(m_Summary.warnings.size(), 1u);
    EXPECT_EQ(m_Summary.warnings[0].message,
              "the page's passages are partly recorded: bed_1 and the whole-page clip \"narration/bed_page.ogg\" "
              "are still the synthetic voice; record that passage too (or the whole page in one take, bed.wav)");
}

// The option for the voice stays unset here, leaving book.json to choose. The second pass changes
// the synthesiser over the same book, so its three clips must be made again.
TEST_F(NarratorTest, TheBookChoosesItsVoiceAndEveryClipHasOneLoudness) {
    Write("scenes/Bed.json", BED);
    for (const char* synthesiser : {"festival", "espeak-ng"}) {
        const bool espeak = std::string(synthesiser) == "espeak-ng";
        // The two raw strings close the JSON differently: for espeak-ng a voice is added after the
        // name, for festival the object ends there.
        Write("book.json", std::string(R"({"startScene": "Main", "narration": {"synthesiser": ")") + synthesiser +
                               (espeak ? R"(", "voice": "en+f2"}})" : R"("}})"));
        ASSERT_TRUE(Run()) << Messages();
        EXPECT_EQ(m_Summary.synthesised, 3) << synthesiser;
        for (const char* clip : {"narration/bed_1.ogg", "narration/bed_2.ogg", "narration/bed_page.ogg"}) {
            const DecodedAudio a = Built(clip);
            // The sample rate tells which synthesiser really made the clip.
            EXPECT_EQ(a.sampleRate, espeak ? 22050 : 32000) << synthesiser;
            const Loudness::Level l = Loudness::Measure(a.samples, a.sampleRate);
            EXPECT_NEAR(l.speechDb, Loudness::TARGET_DB, 0.5) << synthesiser << " " << clip;
            // The peak is taken after decoding, where it may come out a little above the level set
            // before encoding; hence the 0.3 dB of room.
            EXPECT_LT(l.peakDb, Loudness::CEILING_DB + 0.3) << synthesiser << " " << clip << ", as decoded";
        }
    }
}

// Three passages use the unknown word: the second element, the page's clip and the tree scene.
// They must give one error, placed at the element and counting the other two.
TEST_F(NarratorTest, AWordTheVoiceDoesNotKnowFailsTheStepOnceWithASuggestion) {
    Write("narration/lexicon.txt", "");
    Write("scenes/Bed.json", BED);
    Write("scenes/Tree.json", ElementScene("narration/tree.ogg", "Tobbin climbs."));
    EXPECT_FALSE(Run());
    const std::string bed = (m_Options.source / "scenes/Bed.json").string();
    const std::string lexicon = (m_Options.source / "narration/lexicon.txt").string();
    EXPECT_EQ(Messages(), bed + ": /objects/0/children/1/components/0/fields/m_TheSample: the voice does not know the "
                                "word \"Tobbin\" (in this passage and 2 more): add it to " + lexicon +
                              ", for instance \"TOBBIN  T AA1 B AH0 N\" if that is how it is said (that is the "
                              "voice's guess)\n");
    // One failed clip holds back the scene, so a built scene never appears without its clips here.
    EXPECT_FALSE(fs::exists(m_Options.out / "scenes/Bed.json"));
    EXPECT_TRUE(fs::exists(m_Options.out / "narration/bed_1.ogg")) << "the clips that were fine are kept";
}

// The label file has two faults, and both must be reported by the same build: five labels for six
// pieces, and a fifth label at 1.3 s in a clip of 1.2 s.
TEST_F(NarratorTest, ARefusedLabelFileFailsTheStepAndWritesNoScene) {
    Write("scenes/Bed.json", BED);
    Write("narration/bed_2.ogg", Read(PB_SOURCE_DIR "/tests/narrate/data/tone_1200ms.ogg"));
    Write("narration/bed_2.txt", "0\t0\t\n0.1\t0.1\t\n0.2\t0.2\t\n0.3\t0.3\t\n1.3\t1.3\t\n");
    EXPECT_FALSE(Run());
    const std::string labels = (m_Options.source / "narration/bed_2.txt").string();
    EXPECT_EQ(Messages(), labels + ": 5 labels for a text of 6 words; give one label per space-separated word\n" +
                              labels + ": line 5: label 5 reaches 1.300 s, past the end of the clip (1.200 s)\n");
    EXPECT_FALSE(fs::exists(m_Options.out / "scenes/Bed.json"));
}

// Two scenes name the same clip with different texts. The error is placed at B.json and points
// back to A.json.
TEST_F(NarratorTest, OneClipPathMeansOneText) {
    Write("scenes/A.json", ElementScene("narration/shared.ogg", "Good night."));
    Write("scenes/B.json", ElementScene("narration/shared.ogg", "Good morning."));
    EXPECT_FALSE(Run());
    EXPECT_EQ(Messages(), (m_Options.source / "scenes/B.json").string() +
                              ": /objects/0/components/0/fields/m_TheSample: the clip \"narration/shared.ogg\" is "
                              "also made at " + (m_Options.source / "scenes/A.json").string() +
                              ": /objects/0/components/0/fields/m_TheSample from a different text\n");
    // The same text twice is one clip.
    Write("scenes/B.json", ElementScene("narration/shared.ogg", "Good night."));
    ASSERT_TRUE(Run()) << Messages();
    // The refused build may already have made the clip, so either count is accepted as long as
    // they add up to one.
    EXPECT_EQ(m_Summary.synthesised + m_Summary.unchanged, 1);
    EXPECT_EQ(BuiltScene("A.json"), BuiltScene("B.json"));
}

// An empty scenes folder and a missing one must both build. After that, removing a scene has to
// clear its outputs from the built book.
TEST_F(NarratorTest, AnEmptyBookBuildsAndARemovedSceneLeavesTheBook) {
    ASSERT_TRUE(Run()) << Messages();
    EXPECT_EQ(m_Summary.scenes, 0);
    fs::remove_all(m_Options.source / "scenes");
    ASSERT_TRUE(Run()) << Messages();

    Write("scenes/Bed.json", BED);
    Write("scenes/Plain.json", PLAIN);
    ASSERT_TRUE(Run()) << Messages();
    fs::remove(m_Options.source / "scenes/Bed.json");
    ASSERT_TRUE(Run()) << Messages();
    // The four are Bed.json and its three clips; the plain scene beside it stays.
    EXPECT_EQ(m_Summary.removed, 4);
    EXPECT_FALSE(fs::exists(m_Options.out / "scenes/Bed.json"));
    EXPECT_FALSE(fs::exists(m_Options.out / "narration/bed_page.ogg"));
    EXPECT_TRUE(fs::exists(m_Options.out / "scenes/Plain.json"));
}

// A stand-in for a parent's recording: festival's diphone voice, not the
// book's, with the word times it knows it said.
Speech StandIn(const std::string& text) {
    VoiceSettings v;
    v.voice = "kal_diphone";
    Lexicon lex;
    ContentErrors errors;
    EXPECT_TRUE(Lexicon::Parse("TOBBIN T AA1 B IH0 N\n", "lexicon.txt", lex, errors));
    std::vector<Speech> out;
    std::string error;
    EXPECT_TRUE(Synthesiser::SpeakAll({text}, v, lex, 1, out, error)) << error;
    // The checks above do not stop the function, so an empty result is handled here instead of
    // indexing out[0].
    return out.empty() ? Speech{} : out[0];
}

// Samples are clamped to -1..1 before scaling, because a larger value would not fit in 16 bits.
// For example 1.2 becomes 32767, -1 becomes -32767 and 0.5 becomes 16384.
std::string Wav(const SpeechClip& c) {
    std::vector<int16_t> s16;
    for (float v : c.samples) s16.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
    return Pcm16Wav::Encode(s16, c.sampleRate);
}

// Dropped in without labels, a recording is aligned and its label file
// written beside it; from then on the label file is what the build reads,
// so that a correction made by hand is never overwritten.
TEST_F(NarratorTest, ARecordingWithoutLabelsIsAlignedOnceAndAHandCorrectionStays) {
    Write("scenes/Bed.json", ElementScene("narration/bed_1.ogg", "It was bedtime, said Tobbin."));
    const Speech said = StandIn("It was bedtime, said Tobbin.");
    Write("narration/bed_1.wav", Wav(said.clip));
    ASSERT_TRUE(Run()) << Messages();
    EXPECT_EQ(m_Summary.aligned, 1);
    EXPECT_EQ(m_Summary.recorded, 1);
    const fs::path labels = m_Options.source / "narration/bed_1.txt";
    ASSERT_TRUE(fs::exists(labels));
    const auto built = BuiltScene("Bed.json")["objects"][0]["components"][0]["fields"]["m_WordStartTimes"];
    // Fatal, because the loop uses the same index for both lists.
    ASSERT_EQ(built.size(), said.clip.wordTimes.size());
    for (size_t i = 0; i < built.size(); ++i)
        EXPECT_NEAR(built[i].get<double>(), said.clip.wordTimes[i], 0.1) << "word " << i;

    // Corrected by hand (the second word a little later): the next build
    // takes the correction and leaves the file alone.
    std::string corrected = Read(labels);
    // line2 is the first character after the first line end, and tab is the first tab from there,
    // so the range between them is the start time of the second label. tab is computed from line2
    // and must follow it.
    const size_t line2 = corrected.find('\n') + 1, tab = corrected.find('\t', line2);
    const double later = std::stod(corrected.substr(line2, tab - line2)) + 0.05;
    char start[32];
    // A start of 0.412000 would become 0.462000; the rest of the line, including the label's end,
    // is left as it was.
    std::snprintf(start, sizeof start, "%.6f", later);
    corrected.replace(line2, tab - line2, start);
    std::ofstream(labels, std::ios::binary) << corrected;
    ASSERT_TRUE(Run()) << Messages();
    EXPECT_EQ(m_Summary.aligned, 0);
    EXPECT_EQ(Read(labels), corrected);
    // Built times have gone through Narrator::Millis, so the expected value takes the same call
    // and can be compared exactly.
    EXPECT_DOUBLE_EQ(
        BuiltScene("Bed.json")["objects"][0]["components"][0]["fields"]["m_WordStartTimes"][1].get<double>(),
        Narrator::Millis(later));
}

// The whole page said in one take, named after the page: each passage is
// cut from it at the pauses between them, with its own word times; the
// page's clip is the take.
TEST_F(NarratorTest, APageReadInOneTakeIsCutIntoItsPassages) {
    Write("scenes/Bed.json", BED);
    // The two element texts joined by one space, double space included, so the take splits into 3
    // + 6 = 9 pieces that line up with the passages in order.
    const Speech take = StandIn("It was bedtime. Tobbin's  hat — 22 stars!");
    Write("narration/bed.wav", Wav(take.clip));
    ASSERT_TRUE(Run()) << Messages();
    EXPECT_EQ(m_Summary.synthesised, 0);
    EXPECT_EQ(m_Summary.recorded, 3);
    // The take is aligned once as a whole, although three clips come out of it.
    EXPECT_EQ(m_Summary.aligned, 1);
    EXPECT_TRUE(fs::exists(m_Options.source / "narration/bed.txt"));
    EXPECT_NEAR(BuiltLength("narration/bed_page.ogg"), take.clip.Length(), 0.01);

    const json bed = BuiltScene("Bed.json");
    const std::vector<float>& truth = take.clip.wordTimes;
    // Counts on through both passages without a reset, so it indexes the word times of the whole
    // take.
    size_t word = 0;
    double cut = 0;
    for (int child : {0, 1}) {
        const std::string clip = Element(bed, child)["m_TheSample"];
        const auto t = Element(bed, child)["m_WordStartTimes"].get<std::vector<double>>();
        // The passage starts a little before its first word, and its words
        // keep their places in the take.
        EXPECT_GT(t[0], 0.05) << clip;
        EXPECT_LT(t[0], 0.3) << clip;
        // word - i is the passage's first word in the take. In the second passage, i = 2 gives
        // word = 5 and compares with truth[5] - truth[3], so the result does not depend on where
        // the cut fell.
        for (size_t i = 0; i < t.size(); ++i, ++word)
            EXPECT_NEAR(t[i] - t[0], truth[word] - truth[word - i], 0.1) << clip << " word " << i;
        cut += BuiltLength(clip);
    }
    // Both passages together must account for each piece of the take.
    EXPECT_EQ(word, truth.size());
    EXPECT_LT(cut, take.clip.Length() + 0.05) << "the passages do not overlap";
    // Some silence may be dropped between and around the passages, but less than a second in
    // total.
    EXPECT_GT(cut, take.clip.Length() - 1.0);

    // Unchanged, nothing is cut or encoded again.
    ASSERT_TRUE(Run()) << Messages();
    EXPECT_EQ(m_Summary.unchanged, 3);
    EXPECT_EQ(m_Summary.recorded, 0);
}

// Two ways to record one passage twice: the same name with two extensions, or its own file beside
// a take of the whole page. The same tone is written under each name, so the names alone tell the
// cases apart.
TEST_F(NarratorTest, RecordingsThatCannotBeToldApartAreRefused) {
    Write("scenes/Bed.json", BED);
    const std::string tone = Read(PB_SOURCE_DIR "/tests/narrate/data/tone_1200ms.ogg");
    const std::string narration = (m_Options.source / "narration").string() + "/";
    const struct {
        std::vector<const char*> files;
        std::string message;
    } cases[] = {
        {{"bed_2.ogg", "bed_2.flac"},
         narration + "bed_2.ogg: more than one recording of the clip \"narration/bed_2.ogg\" (bed_2.flac and "
                     "bed_2.ogg): keep one, move the others out of the narration folder\n"},
        {{"bed.ogg", "bed_2.ogg"},
         narration + "bed_2.ogg: the passage \"narration/bed_2.ogg\" is recorded here and in the page's take bed.ogg: "
                     "keep one of them\n"},
    };
    for (const auto& c : cases) {
        for (const char* f : c.files) Write(std::string("narration/") + f, tone);
        EXPECT_FALSE(Run());
        EXPECT_EQ(Messages(), c.message);
        // Takes the recordings away again, or the next case would also find bed_2.flac and report
        // a different conflict.
        for (const char* f : c.files) fs::remove(m_Options.source / "narration" / f);
    }
}

} // namespace
} // namespace pb::narrate
