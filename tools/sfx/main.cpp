// sfx: renders the book's sound recipes into WAV files, and measures sounds.
#include "Analysis.h"
#include "Renderer.h"
#include "SoundFile.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* USAGE =
    "usage: sfx RECIPE.json -o OUT.ogg|OUT.wav\n"
    "       sfx --measure FILE...\n"
    "\n"
    "The first form renders one recipe into an Ogg Vorbis or a 16-bit PCM WAV file (44.1 kHz).\n"
    "The second prints, for each recipe (rendered in memory) or sound file: its length, peak and RMS,\n"
    "the share of its energy in four bands, and for a loop how its seam compares with the rest.\n";

// The result becomes the exit status: 2 for a wrong command line, while work that fails ends with
// 1.
int Usage(const std::string& why) {
    std::cerr << "sfx: " << why << "\n" << USAGE;
    return 2;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    // The size test comes first because the unsigned subtraction would wrap for a string shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void PrintErrors(const pb::ContentErrors& errors) {
    for (const auto& e : errors.List()) std::cerr << e.ToString() << "\n";
}

// Prints one row per file. A file that can't be loaded is reported on stderr, counted and skipped,
// so the others are still measured; one failure is enough to make the result 1.
int Measure(const std::vector<std::string>& files) {
    // The column widths here match those of the row formats below; change them together.
    std::printf("%-44s %2s %7s %6s %6s %7s %5s %5s %5s %5s %7s %6s\n", "sound", "ch", "seconds", "peak", "rms",
                "rms dB", "<500", "<2k", "<8k", ">8k", "seam", "level");
    int failures = 0;
    for (const std::string& file : files) {
        pb::DecodedAudio a;
        bool loops = false;
        // The name alone decides: ".json" is parsed and rendered, anything else goes to the audio
        // decoder.
        if (EndsWith(file, ".json")) {
            pb::sfx::Recipe recipe;
            pb::ContentErrors errors;
            if (!pb::sfx::SoundFile::LoadRecipe(file, recipe, errors)) {
                PrintErrors(errors);
                ++failures;
                continue;
            }
            // A recipe says whether it loops, so the seam columns stay blank for one that doesn't.
            loops = recipe.loop.mode != pb::sfx::LoopSpec::Mode::NONE;
            a = pb::sfx::Renderer::Render(recipe);
        } else {
            std::string error;
            if (!pb::sfx::SoundFile::Read(file, a, error)) {
                std::cerr << file << ": " << error << "\n";
                ++failures;
                continue;
            }
            loops = true; // unknown: show the seam anyway
        }
        using pb::sfx::Analysis;
        const double rms = Analysis::Rms(a);
        // Without a slash find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole
        // name.
        std::string name = file.substr(file.find_last_of('/') + 1);
        // The 1e-9 floor keeps the logarithm finite, so silence shows as -180.0 dB. The last
        // band's upper edge of 1e9 Hz lies far above any real sample rate, leaving that band open
        // at the top.
        std::printf("%-44s %2d %7.3f %6.3f %6.3f %7.1f %5.2f %5.2f %5.2f %5.2f", name.c_str(), a.channels,
                    Analysis::Seconds(a), Analysis::Peak(a), rms, 20.0 * std::log10(std::max(rms, 1e-9)),
                    Analysis::BandShare(a, 0, 500), Analysis::BandShare(a, 500, 2000),
                    Analysis::BandShare(a, 2000, 8000), Analysis::BandShare(a, 8000, 1e9));
        if (loops) std::printf(" %7.2f %6.2f", Analysis::SeamJump(a), Analysis::SeamLevelRatio(a));
        std::printf("\n");
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("nothing to do");
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << USAGE;
        return 0;
    }
    if (args[0] == "--measure") {
        // The option itself counts as an argument, so one file makes two.
        if (args.size() < 2) return Usage("--measure needs files");
        return Measure(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    // The order is fixed: recipe, "-o", output path.
    if (args.size() != 3 || args[1] != "-o") return Usage("expected RECIPE.json -o OUT.ogg or OUT.wav");
    pb::sfx::Recipe recipe;
    pb::ContentErrors errors;
    // Loading comes before rendering and writing, so a recipe with errors leaves an existing
    // output file untouched.
    if (!pb::sfx::SoundFile::LoadRecipe(args[0], recipe, errors)) {
        PrintErrors(errors);
        return 1;
    }
    const pb::DecodedAudio audio = pb::sfx::Renderer::Render(recipe);
    std::string error;
    if (!pb::sfx::SoundFile::Write(args[2], audio, error)) {
        std::cerr << "sfx: " << error << "\n";
        return 1;
    }
    return 0;
}
