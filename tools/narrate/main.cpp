// narrate: the narration step of the content build, and a drafting aid.
#include "Aligner.h"
#include "BookFiles.h"
#include "BookVoice.h"
#include "Loudness.h"
#include "NarrationText.h"
#include "Narrator.h"
#include "RecordingCheck.h"
#include "Synthesiser.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* USAGE = "usage: narrate --source DIR --out DIR [--cache FILE] [--jobs N] [voice options]\n"
                    "       narrate --say TEXT --wav FILE.ogg|FILE.wav [--source DIR] [voice options]\n"
                    "       narrate align RECORDING TEXT.txt LABELS.txt [--source DIR] [--replace] [--scores]\n"
                    "\n"
                    "The first form makes every narration clip the scenes in DIR/scenes name into the built book\n"
                    "(--out), with the scenes, their word start times filled in. A clip is made again only when\n"
                    "its text, the voice or the tool changed (--cache, default: narrate-cache.json beside --out).\n"
                    "A recording DIR/narration/NAME.wav (.flac, .ogg) replaces the synthetic clip narration/NAME.ogg;\n"
                    "its label file NAME.txt gives its word times, and is written by aligning it when it is missing.\n"
                    "A page's whole-page clip narration/PAGE_page.ogg may be recorded in one take as PAGE.wav.\n"
                    "The second form speaks one text into a file and prints its length and word start times.\n"
                    "The third finds where each word of the text is said in a recording (WAV, FLAC or Ogg) and\n"
                    "writes them as an audio editor's label track (start, end, word), to be checked and corrected;\n"
                    "it warns of doubtful words (--scores prints every word's confidence) and will not write over\n"
                    "an existing label file without --replace.\n"
                    "\n"
                    "The voice is the book's (the \"narration\" section of DIR/book.json, and the lexicon\n"
                    "DIR/narration/lexicon.txt); the voice options change it for this run:\n"
                    "  --synthesiser festival|espeak-ng --voice NAME --rate WPM --pitch 0..100 (50: the voice's own)\n"
                    "  --tail SECONDS; espeak-ng only: --range 0..100 --word-gap N10MS --volume 0..200\n";

// A wrong command line ends with 2 and the usage text; work that fails ends with 1 and its own
// message.
int Fail(const std::string& why) {
    std::cerr << "narrate: " << why << "\n" << USAGE;
    return 2;
}

// The whole string must be a number: "12x" is refused because strtol stops at the x. An empty
// string needs its own test, as strtol stops at its end and gives 0. `out` is left alone when the
// text is refused.
bool ToInt(const std::string& s, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0') return false;
    out = static_cast<int>(v);
    return true;
}

// Takes the whole string or nothing, as ToInt does, and no negative time: "0.5" and "0" pass,
// "0.5s" and "-1" do not.
bool ToSeconds(const std::string& s, float& out) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || v < 0) return false;
    out = static_cast<float>(v);
    return true;
}

} // namespace

// Runs the `align` form: the arguments, the label file's existence, the lexicon, the text and the
// recording are dealt with in that order, and the label file is written only after the alignment
// has succeeded. Doubtful words are reported but do not change the exit code, which is then still
// 0.
int Align(int argc, char** argv) {
    using namespace pb::narrate;
    std::vector<std::string> files;
    std::filesystem::path source;
    bool replace = false, scores = false;
    // argv[1] is the word "align" itself.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // A --source at the very end has no value to take, so it falls through to the unknown
        // option message.
        if (a == "--source" && i + 1 < argc) source = argv[++i];
        else if (a == "--replace")
            replace = true;
        else if (a == "--scores")
            scores = true;
        else if (!a.empty() && a[0] == '-') return Fail("unknown option " + a);
        else files.push_back(a);
    }
    // The three files are known by their order alone; options may stand anywhere between them.
    if (files.size() != 3) return Fail("align needs RECORDING TEXT.txt LABELS.txt");
    std::error_code ec;
    // Asked before anything is read or aligned, so that a refusal comes at once.
    if (!replace && std::filesystem::exists(files[2], ec)) {
        std::cerr << "narrate: " << files[2]
                  << " exists (it may hold corrections made by hand): give another file, or --replace to write "
                     "over it\n";
        return 1;
    }
    Lexicon lexicon;
    // Only the lexicon is used below; the voice is here because BookVoice::Load takes both.
    VoiceSettings voice;
    pb::ContentErrors errors;
    if (!source.empty() && !BookVoice::Load(source, voice, lexicon, errors)) {
        for (const auto& e : errors.List()) std::cerr << e.ToString() << "\n";
        return 1;
    }
    std::string text, error;
    if (!BookFiles::Read(files[1], text, error)) {
        std::cerr << "narrate: " << error << "\n";
        return 1;
    }
    // The text file may end its line; a passage is one line.
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    pb::DecodedAudio pcm;
    std::vector<AlignedWord> words;
    if (!Aligner::Read(files[0], pcm, error)) {
        std::cerr << files[0] << ": " << error << "\n";
        return 1;
    }
    // Shown before aligning, so that the notes on a silent or wrong recording are seen even when
    // the alignment then fails. They stop nothing.
    for (const RecordingNote& n : RecordingCheck::Check(pcm, pb::narrate::NarrationText::WordCount(text))) {
        char at[32];
        std::snprintf(at, sizeof at, "%.2f s", n.at);
        std::cerr << files[0] << ": at " << at << ": warning: " << n.message << "\n";
    }
    if (!Aligner::Align(pcm, text, lexicon, words, error)) {
        std::cerr << files[0] << ": " << error << "\n";
        return 1;
    }
    bool changed = false;
    if (!BookFiles::WriteIfChanged(files[2], LabelFile::Write(Aligner::AsLabels(words)), changed, error)) {
        std::cerr << "narrate: " << error << "\n";
        return 1;
    }
    int doubtful = 0;
    // The labels are already written, so this loop only reports: every word to standard output
    // with --scores, the doubtful ones to standard error with or without it.
    for (const AlignedWord& w : words) {
        char line[64];
        std::snprintf(line, sizeof line, "%.2f s, confidence %.2f", w.start, w.confidence);
        if (scores) std::cout << w.text << "\t" << line << "\n";
        // A confidence of exactly DOUBTFUL still passes.
        if (w.confidence >= Aligner::DOUBTFUL) continue;
        ++doubtful;
        std::cerr << files[0] << ": warning: the alignment is doubtful at \"" << w.text << "\" (" << line
                  << "): listen there, and put its label right in " << files[2] << " if it is wrong\n";
    }
    std::cout << "narrate: " << words.size() << " words aligned into " << files[2];
    if (doubtful) std::cout << ", " << doubtful << " doubtful";
    std::cout << "\n";
    return 0;
}

// Chooses between the three forms. `align` goes its own way; the other two share the options and
// the voice, which is put together in layers: the defaults, then the book's, then the command
// line's. After that --say with --wav speaks one text and ends, and otherwise the whole book is
// built.
int main(int argc, char** argv) {
    using namespace pb::narrate;
    // Must come before the loop below, which reads its arguments as options with values and would
    // refuse the file names.
    if (argc > 1 && std::string(argv[1]) == "align") return Align(argc, argv);
    NarrateOptions o;
    std::string say, wav;
    // Held back until the book's voice has been loaded, so that they win over it wherever they
    // stand on the command line.
    std::vector<std::pair<std::string, std::string>> voiceOptions;
    // hardware_concurrency may give 0 when the number is not known, which becomes 1 here; 16 gives
    // 4.
    o.jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << USAGE;
            return 0;
        }
        // Past --help every option has a value, and the next argument is taken as it whatever it
        // looks like.
        if (i + 1 >= argc) return Fail("missing value after " + a);
        const std::string v = argv[++i];
        bool good = true;
        if (a == "--source") o.source = v;
        else if (a == "--out") o.out = v;
        else if (a == "--cache") o.cache = v;
        else if (a == "--say") say = v;
        else if (a == "--wav") wav = v;
        else if (a == "--jobs") good = ToInt(v, o.jobs) && o.jobs > 0;
        else if (a == "--synthesiser" || a == "--voice" || a == "--rate" || a == "--pitch" || a == "--range" ||
                 a == "--word-gap" || a == "--volume" || a == "--tail")
            voiceOptions.emplace_back(a, v);
        else return Fail("unknown option " + a);
        // Only --jobs can fail here; the numbers among the voice options are parsed once the voice
        // is loaded.
        if (!good) return Fail("bad value \"" + v + "\" for " + a);
    }

    // The book's voice, then what the command line changes of it.
    VoiceSettings voice;
    Lexicon lexicon;
    pb::ContentErrors errors;
    if (!o.source.empty() && !BookVoice::Load(o.source, voice, lexicon, errors)) {
        for (const auto& e : errors.List()) std::cerr << e.ToString() << "\n";
        return 1;
    }
    // Applied in the order given, so the last of a repeated option counts.
    for (const auto& [a, v] : voiceOptions) {
        bool good = true;
        if (a == "--synthesiser") voice.synthesiser = v;
        else if (a == "--voice") voice.voice = v;
        else if (a == "--rate") good = ToInt(v, voice.rate);
        else if (a == "--pitch") good = ToInt(v, voice.pitch);
        else if (a == "--range") good = ToInt(v, voice.range);
        else if (a == "--word-gap") good = ToInt(v, voice.wordGap);
        else if (a == "--volume") good = ToInt(v, voice.volume);
        else if (a == "--tail") good = ToSeconds(v, voice.tailSeconds);
        if (!good) return Fail("bad value \"" + v + "\" for " + a);
    }

    // Either one alone leads in here, to be told that the other is missing instead of being taken
    // for a book build.
    if (!say.empty() || !wav.empty()) {
        if (say.empty() || wav.empty()) return Fail("--say and --wav go together");
        std::vector<Speech> speech;
        std::string error;
        if (!Synthesiser::SpeakAll({say}, voice, lexicon, 1, speech, error)) {
            std::cerr << "narrate: " << error << "\n";
            return 1;
        }
        Speech& sp = speech[0];
        for (const std::string& p : sp.problems) std::cerr << "narrate: " << p << "\n";
        for (const auto& [word, guess] : sp.unknownWords)
            std::cerr << "narrate: the voice does not know \"" << word << "\" (it guesses " << guess << ")\n";
        // Tested after both lists are printed, so that one run shows the problems and the unknown
        // words together. Unknown words alone do not stop the clip from being written.
        if (!sp.problems.empty()) return 1;
        pb::DecodedAudio pcm;
        pcm.channels = 1;
        pcm.sampleRate = sp.clip.sampleRate;
        pcm.samples = sp.clip.samples;
        // Works on the copy in `pcm`; the length and the word times printed below come from
        // sp.clip.
        Loudness::Normalise(pcm.samples, pcm.sampleRate);
        std::string bytes;
        bool changed = false;
        // The || keeps the file from being touched when encoding fails. The same path names the
        // file and chooses its format.
        if (!Narrator::Encode(wav, pcm, bytes, error) || !BookFiles::WriteIfChanged(wav, bytes, changed, error)) {
            std::cerr << "narrate: " << error << "\n";
            return 1;
        }
        nlohmann::json out;
        out["length"] = Narrator::Millis(sp.clip.Length());
        // Made an array before the loop, so that a text without words prints [] and the key is
        // still there.
        out["m_WordStartTimes"] = nlohmann::json::array();
        for (float t : sp.clip.wordTimes) out["m_WordStartTimes"].push_back(Narrator::Millis(t));
        std::cout << out.dump() << "\n";
        return 0;
    }

    if (o.source.empty() || o.out.empty()) return Fail("--source and --out are needed");
    // Set only when an option was given, and then it is the whole voice, the book's with the
    // changes in it. Left unset, the run uses the book's own.
    if (!voiceOptions.empty()) o.voice = voice;
    // Made absolute first because a bare "build" has no parent path: run in /work it gives
    // /work/narrate-cache.json, beside the built book and not in it.
    if (o.cache.empty()) o.cache = std::filesystem::absolute(o.out).parent_path() / "narrate-cache.json";
    NarrateSummary s;
    const bool ok = Narrator::Run(o, s, errors);
    for (const auto& w : s.warnings) {
        // The summary is read through a const reference, so the prefix goes onto a copy.
        pb::ContentError shown = w;
        shown.message = "warning: " + shown.message;
        std::cerr << shown.ToString() << "\n";
    }
    for (const auto& e : errors.List()) std::cerr << e.ToString() << "\n";
    std::cout << "narrate: " << s.scenes << " scenes (" << s.narratedScenes << " narrated); clips: " << s.synthesised
              << " synthesised, " << s.unchanged << " unchanged, " << s.recorded << " recorded";
    if (s.aligned) std::cout << " (" << s.aligned << " recordings aligned, their label files written)";
    if (s.removed) std::cout << "; " << s.removed << " old files removed";
    std::cout << "\n";
    if (!ok) std::cerr << "narrate: " << errors.Size() << " problem" << (errors.Size() == 1 ? "" : "s") << "\n";
    // Warnings leave the exit code at 0; only what Run returned decides it.
    return ok ? 0 : 1;
}
