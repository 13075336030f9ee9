// narrate: the narration step of the content build, and a drafting aid.
#include "BookFiles.h"
#include "Narrator.h"
#include "Pcm16Wav.h"
#include "Synthesiser.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

const char* USAGE =
    "usage: narrate --source DIR --out DIR [--cache FILE] [voice options]\n"
    "       narrate --say TEXT --wav FILE [voice options]\n"
    "\n"
    "The first form makes every narration clip the scenes in DIR/scenes name into the built book\n"
    "(--out), with the scenes, their word start times filled in. A clip is made again only when\n"
    "its text, the voice or the tool changed (--cache, default: narrate-cache.json beside --out).\n"
    "A recording DIR/narration/recorded/NAME.wav or .ogg with its label file NAME.txt replaces\n"
    "the synthetic clip narration/NAME.wav.\n"
    "The second form speaks one text into a WAV file and prints its length and word start times.\n"
    "\n"
    "voice options: --voice NAME --rate WPM --pitch 0..100 --range 0..100 --word-gap N10MS\n"
    "               --volume 0..200 --tail SECONDS\n";

int Fail(const std::string& why) {
    std::cerr << "narrate: " << why << "\n" << USAGE;
    return 2;
}

bool ToInt(const std::string& s, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0') return false;
    out = static_cast<int>(v);
    return true;
}

bool ToSeconds(const std::string& s, float& out) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || v < 0) return false;
    out = static_cast<float>(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    using namespace pb::narrate;
    NarrateOptions o;
    std::string say, wav;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << USAGE;
            return 0;
        }
        if (i + 1 >= argc) return Fail("missing value after " + a);
        const std::string v = argv[++i];
        bool good = true;
        if (a == "--source") o.source = v;
        else if (a == "--out") o.out = v;
        else if (a == "--cache") o.cache = v;
        else if (a == "--say") say = v;
        else if (a == "--wav") wav = v;
        else if (a == "--voice") o.voice.voice = v;
        else if (a == "--rate") good = ToInt(v, o.voice.rate);
        else if (a == "--pitch") good = ToInt(v, o.voice.pitch);
        else if (a == "--range") good = ToInt(v, o.voice.range);
        else if (a == "--word-gap") good = ToInt(v, o.voice.wordGap);
        else if (a == "--volume") good = ToInt(v, o.voice.volume);
        else if (a == "--tail") good = ToSeconds(v, o.voice.tailSeconds);
        else return Fail("unknown option " + a);
        if (!good) return Fail("bad value \"" + v + "\" for " + a);
    }

    if (!say.empty() || !wav.empty()) {
        if (say.empty() || wav.empty()) return Fail("--say and --wav go together");
        SpeechClip clip;
        std::string error;
        bool changed = false;
        if (!Synthesiser::Get().Speak(say, o.voice, clip, error) ||
            !BookFiles::WriteIfChanged(wav, Pcm16Wav::Encode(clip.samples, clip.sampleRate), changed, error)) {
            std::cerr << "narrate: " << error << "\n";
            return 1;
        }
        nlohmann::json out;
        out["length"] = Narrator::Millis(clip.Length());
        out["m_WordStartTimes"] = nlohmann::json::array();
        for (float t : clip.wordTimes) out["m_WordStartTimes"].push_back(Narrator::Millis(t));
        std::cout << out.dump() << "\n";
        return 0;
    }

    if (o.source.empty() || o.out.empty()) return Fail("--source and --out are needed");
    if (o.cache.empty()) o.cache = std::filesystem::absolute(o.out).parent_path() / "narrate-cache.json";
    NarrateSummary s;
    pb::ContentErrors errors;
    const bool ok = Narrator::Run(o, s, errors);
    for (const auto& e : errors.List()) std::cerr << e.ToString() << "\n";
    std::cout << "narrate: " << s.scenes << " scenes (" << s.narratedScenes << " narrated); clips: " << s.synthesised
              << " synthesised, " << s.unchanged << " unchanged, " << s.recorded << " recorded";
    if (s.removed) std::cout << "; " << s.removed << " old files removed";
    std::cout << "\n";
    if (!ok) std::cerr << "narrate: " << errors.Size() << " problem" << (errors.Size() == 1 ? "" : "s") << "\n";
    return ok ? 0 : 1;
}
