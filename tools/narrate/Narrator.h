#pragma once
#include "Synthesiser.h"
#include "platform/audio/AudioClip.h"
#include "platform/data/ContentErrors.h"

#include <filesystem>
#include <optional>
#include <string>

namespace pb::narrate {

struct NarrateOptions {
    std::filesystem::path source; // the book's sources: scenes/, narration/ (lexicon, recordings)
    std::filesystem::path out;    // the built book
    std::filesystem::path cache;  // the manifest of the last run
    // The voice; when not given, the book's own (BookVoice).
    std::optional<VoiceSettings> voice;
    // Synthesiser processes at a time.
    int jobs = 2;
};

struct NarrateSummary {
    int scenes = 0;
    int narratedScenes = 0;
    int synthesised = 0;
    int unchanged = 0;
    int recorded = 0; // clips made from recordings, passages cut from a page's take included
    int aligned = 0;  // recordings aligned to their texts, their label files written
    int removed = 0;
    // What an author should look at (a doubtful alignment, a long silence,
    // clipping): the book is built all the same.
    std::vector<ContentError> warnings;
};

// The narration step of the content build: every clip the source scenes name
// is made (synthesised, or taken from a recording) into the built book, and
// every scene is written there with its elements' word start times filled
// in. The source scenes are never touched. Every clip is brought to one
// loudness and written in the format its path names: Ogg Vorbis for ".ogg",
// 16-bit PCM for ".wav".
//
// A recording of the clip "narration/NAME.ogg" is NAME.wav, NAME.flac or
// NAME.ogg in the sources' narration folder, its word times in the label file
// NAME.txt beside it. A recording without one is aligned to its text and the
// label file is written then, once: from then on the build reads it, so a
// hand correction stays. A whole-page clip "PAGE_page" may be recorded as
// PAGE.wav (a page read in one take): its passages are cut from it. A page
// whose passages are all recorded but whose whole-page clip is not gets one
// joined from them, so that a recorded page never speaks in the synthetic voice.
class Narrator {
public:
    // False when anything was refused; the problems are in `errors`, and no
    // scene is written then.
    static bool Run(const NarrateOptions& options, NarrateSummary& summary, ContentErrors& errors);

    // Part of every clip's key: a new version makes every clip again.
    static const char* ToolVersion() { return "narrate 2"; }

    // Times as written into scenes: whole milliseconds, rounded down so that
    // order and the clip's end are kept.
    static double Millis(double seconds);

    // A clip's bytes in the format its path names.
    static bool Encode(const std::string& clip, const DecodedAudio& pcm, std::string& bytes, std::string& error);
};

} // namespace pb::narrate
