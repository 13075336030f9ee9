// The book's own recipes: each renders, stays under the ceiling, has the
// length its use allows, starts and ends without a click; the loops close,
// the page turns sound like paper, the train's loudness swings, and the
// list for the scene authors names exactly the sounds there are.
#include "SfxTestUtil.h"
#include "audio/VorbisEncoder.h"
#include "sfx/SoundFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace pb::sfx {
namespace {

namespace fs = std::filesystem;

const fs::path SOUNDS = fs::path(PB_SOURCE_DIR) / "content/book/sounds";

struct Rendered {
    Recipe recipe;
    DecodedAudio audio;
};

// Rendered once for the whole suite: the theme tune alone is a minute of samples.
const std::map<std::string, Rendered>& All() {
    static const std::map<std::string, Rendered> all = [] {
        std::map<std::string, Rendered> m;
        for (const auto& entry : fs::directory_iterator(SOUNDS)) {
            if (entry.path().extension() != ".json") continue;
            Rendered r;
            ContentErrors errors;
            const bool ok = SoundFile::LoadRecipe(entry.path().string(), r.recipe, errors);
            for (const auto& e : errors.List()) ADD_FAILURE() << e.ToString();
            if (!ok) continue;
            r.audio = Renderer::Render(r.recipe);
            m[entry.path().stem().string()] = std::move(r);
        }
        return m;
    }();
    return all;
}

bool Loops(const Recipe& r) { return r.loop.mode != LoopSpec::Mode::NONE; }

TEST(ContentSounds, EveryRecipeRendersUnderTheCeilingAtItsLength) {
    ASSERT_GE(All().size(), 30u);
    for (const auto& [name, r] : All()) {
        const DecodedAudio& a = r.audio;
        EXPECT_EQ(a.sampleRate, 44100) << name;
        EXPECT_EQ(a.channels, r.recipe.music ? 2 : 1) << name;
        const double peak = Analysis::Peak(a);
        EXPECT_LE(peak, 0.98) << name;
        EXPECT_GT(peak, 0.2) << name;
        for (float v : a.samples) ASSERT_TRUE(std::isfinite(v)) << name;
        const double seconds = Analysis::Seconds(a);
        if (r.recipe.music) {
            EXPECT_GE(seconds, 20.0) << name;
            EXPECT_LE(seconds, 40.0) << name;
        } else if (Loops(r.recipe)) {
            EXPECT_GE(seconds, 1.0) << name;
            EXPECT_LE(seconds, 4.0) << name;
        } else {
            EXPECT_GE(seconds, 0.1) << name;
            EXPECT_LE(seconds, 2.0) << name;
            // A one-shot begins and ends at rest: no click as it starts or stops.
            EXPECT_LT(std::abs(a.samples.front()), 0.02) << name;
            EXPECT_LT(std::abs(a.samples.back()), 0.001) << name;
        }
    }
}

TEST(ContentSounds, LoopsCloseWithoutASeam) {
    int loops = 0;
    for (const auto& [name, r] : All()) {
        if (!Loops(r.recipe)) continue;
        ++loops;
        EXPECT_LT(Analysis::SeamJump(r.audio), 1.5) << name;
        if (!r.recipe.music) {
            // A steady loop keeps its loudness across the seam.
            const double ratio = Analysis::SeamLevelRatio(r.audio);
            EXPECT_GT(ratio, 0.7) << name;
            EXPECT_LT(ratio, 1.4) << name;
        }
    }
    EXPECT_EQ(loops, 3); // the whistle, the steam and the theme tune
}

TEST(ContentSounds, PageTurnsSoundLikePaper) {
    for (const char* name : {"page_turn_1", "page_turn_2", "page_turn_3"}) {
        ASSERT_TRUE(All().count(name)) << name;
        const DecodedAudio& a = All().at(name).audio;
        // The rustle of a sheet: most of the energy between 1 and 10 kHz,
        // hardly any rumble.
        EXPECT_GT(Analysis::BandShare(a, 1000, 10000), 0.75) << name;
        EXPECT_LT(Analysis::BandShare(a, 0, 500), 0.05) << name;
        EXPECT_GE(Analysis::Seconds(a), 0.4) << name;
        EXPECT_LE(Analysis::Seconds(a), 0.8) << name;
    }
    // Three different sounds, not one three times.
    EXPECT_NE(All().at("page_turn_1").audio.samples.size(), All().at("page_turn_2").audio.samples.size());
    EXPECT_NE(All().at("page_turn_2").audio.samples.size(), All().at("page_turn_3").audio.samples.size());
}

TEST(ContentSounds, TrainLoudnessSwingsForTheEarPuffs) {
    // The ears puff with the loudness the book reads from the last 1024
    // output samples: 2^(dB/10) / 2 with dB relative to an RMS of 0.1. The
    // chuffs must carry it from near nothing to well up, again and again.
    ASSERT_TRUE(All().count("stamp_train"));
    const DecodedAudio& a = All().at("stamp_train").audio;
    std::vector<double> level;
    for (size_t i = 0; i + 1024 <= a.samples.size(); i += 1024) {
        double s = 0;
        for (size_t k = i; k < i + 1024; ++k) s += a.samples[k] * a.samples[k];
        const double db = std::max(-160.0, 20 * std::log10(std::sqrt(s / 1024) / 0.1));
        level.push_back(std::clamp(std::pow(2.0, db / 10) / 2, 0.0, 1.0));
    }
    int rises = 0;
    bool low = false;
    for (double v : level) {
        if (v < 0.15) low = true;
        if (low && v > 0.5) {
            ++rises;
            low = false;
        }
    }
    EXPECT_GE(rises, 5);
}

TEST(ContentSounds, TheListForAuthorsNamesExactlyTheSounds) {
    std::ifstream in(SOUNDS / "README.md");
    ASSERT_TRUE(in);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> listed;
    const std::regex file("`([a-z0-9_]+)\\.ogg`");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), file); it != std::sregex_iterator(); ++it)
        listed.insert((*it)[1]);
    std::set<std::string> recipes;
    for (const auto& entry : fs::directory_iterator(SOUNDS))
        if (entry.path().extension() == ".json") recipes.insert(entry.path().stem().string());
    EXPECT_EQ(listed, recipes);
    // The page-by-page table names sounds that exist.
    const std::regex use("\\| `([a-z0-9_]+)` \\|");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), use); it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(recipes.count((*it)[1])) << (*it)[1];
}

TEST(ContentSounds, BuiltFilesAreTheRecipesRendered) {
    const fs::path built = fs::path(PB_BINARY_DIR) / "book/sounds";
    if (!fs::exists(built)) GTEST_SKIP() << "the content build is off";
    for (const auto& [name, r] : All()) {
        std::string bytes, error;
        ASSERT_TRUE(SoundFile::ReadText((built / (name + ".ogg")).string(), bytes, error)) << name << ": " << error;
        std::string encoded;
        ASSERT_TRUE(tools::VorbisEncoder::Encode(r.audio, tools::VorbisEncoder::MUSIC, encoded, error)) << error;
        EXPECT_TRUE(bytes == encoded) << name << " is out of date";
    }
}

} // namespace
} // namespace pb::sfx
