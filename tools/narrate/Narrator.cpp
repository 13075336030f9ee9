/*
 * Builds a book's narration: it reads the scenes under the source folder, gathers the clips they
 * name, makes an audio file for each and writes the scenes out with their word start times. Run
 * works in passes whose order matters: whole-page takes are cut first, then single recordings are
 * used, then pages are joined from recorded passages, and what remains is spoken in one batch. The
 * passes share the old and new cache, the list of written files and the times by clip. A clip
 * whose key is unchanged is taken over from the last run. Errors are collected rather than thrown,
 * and scenes are written only if there were none.
 */
#include "Narrator.h"
#include "Aligner.h"
#include "BookFiles.h"
#include "BookVoice.h"
#include "Loudness.h"
#include "LabelFile.h"
#include "NarrateCache.h"
#include "NarrationScene.h"
#include "NarrationText.h"
#include "Pcm16Wav.h"
#include "RecordingCheck.h"
#include "audio/VorbisEncoder.h"
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <map>
#include <set>
#include <span>

namespace pb::narrate {

namespace fs = std::filesystem;

namespace {

// The clip table in Run keeps pointers to uses handed out by parsed, so the list of scenes must
// not be resized, sorted or parsed again once the clips are collected.
struct Scene {
    fs::path source;
    std::string rel; // "scenes/Bed.json"
    // Kept after parsing because a scene without narration is written to the book from these bytes
    // as they are.
    std::string bytes;
    NarrationScene parsed;
};

// Every use of one clip path, across all scenes.
struct Clip {
    // Taken from the first use; a later use of the same path must match it byte for byte or is
    // reported.
    std::string text;
    // True as soon as one use asks for word times, even if the first did not.
    bool timed = false;
    // The first use in sorted scene order. Its parts decide whether the clip is a whole page, and
    // its file and place are where errors about the clip are reported.
    const ClipUse* first = nullptr;
};

// The labels path is derived from the audio path and need not exist yet; alignment creates the
// file.
struct Recording {
    fs::path audio;
    fs::path labels;
};

const char* const RECORDING_TYPES[] = {".wav", ".flac", ".ogg"};

// "narration/Bed_page.ogg" gives "Bed_page", and a subfolder stays in the result. The prefix is
// cut by its length without being compared, so the clip path has to start with "narration/".
std::string Stem(const std::string& clip) {
    return fs::path(clip.substr(std::string("narration/").size())).replace_extension().generic_string();
}

// The recording of "narration/NAME.ogg" is narration/NAME.wav, .flac or .ogg
// in the sources, with its labels in narration/NAME.txt; a whole-page clip
// "PAGE_page" may also be recorded as PAGE.wav. False when there is none or
// more than one (reported).
bool FindRecording(const fs::path& source, const std::string& clip, bool page, Recording& r, ContentErrors& errors) {
    const std::string stem = Stem(clip);
    std::vector<std::string> stems{stem};
    const std::string suffix = "_page";
    // The strict comparison keeps a clip named just "_page" from giving an empty second stem.
    if (page && stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
        stems.push_back(stem.substr(0, stem.size() - suffix.size()));
    // Candidates of both stems go into one list, so Bed_page.wav beside Bed.flac counts as two
    // recordings of the page, just like two types of one name.
    std::vector<fs::path> found;
    std::error_code ec;
    for (const std::string& s : stems)
        for (const char* type : RECORDING_TYPES) {
            const fs::path p = source / "narration" / (s + type);
            if (fs::is_regular_file(p, ec)) found.push_back(p);
        }
    if (found.size() > 1) {
        std::string names;
        for (size_t i = 0; i < found.size(); ++i)
            names += (i ? (i + 1 == found.size() ? " and " : ", ") : "") + found[i].filename().string();
        errors.Add(found[1].string(), "",
                   "more than one recording of the clip \"" + clip + "\" (" + names +
                       "): keep one, move the others out of the narration folder");
        return false;
    }
    // Having no recording is no error: the clip is then joined or spoken instead.
    if (found.empty()) return false;
    r.audio = found[0];
    r.labels = fs::path(found[0]).replace_extension(".txt");
    return true;
}

std::string At(double seconds) {
    char b[32];
    std::snprintf(b, sizeof b, "at %.2f s", seconds);
    return b;
}

// Cuts whole frames, so channels stay interleaved in step: 0.5 to 1.0 s of 48000 Hz stereo is
// frames 24000 to 48000, samples 48000 to 96000. Times outside the audio are pulled to its ends,
// and an end before the start gives an empty slice, so callers may subtract a margin without
// checking.
DecodedAudio Slice(const DecodedAudio& pcm, double from, double to) {
    const size_t ch = static_cast<size_t>(std::max(1, pcm.channels));
    const size_t frames = pcm.samples.size() / ch;
    const size_t a = std::min(frames, static_cast<size_t>(std::max(0.0, from) * pcm.sampleRate));
    const size_t b = std::clamp(static_cast<size_t>(std::max(0.0, to) * pcm.sampleRate), a, frames);
    DecodedAudio out{pcm.channels, pcm.sampleRate, {}};
    out.samples.assign(pcm.samples.begin() + static_cast<std::ptrdiff_t>(a * ch),
                       pcm.samples.begin() + static_cast<std::ptrdiff_t>(b * ch));
    return out;
}

// One passage of a page read in one take: its words among the take's
// labels, and the stretch of the take it is cut from.
struct TakePassage {
    // Index into the page's parts, needed by the caller to find the clip this passage is for.
    size_t part = 0;
    size_t firstWord = 0;
    size_t words = 0;
    // Seconds from the start of the take.
    double from = 0, to = 0;
};

// Each passage from a little before its first word to a little after its
// last one ends (the label's end; a point label gives none, and then the
// passage runs on to the next one's lead), never into its neighbours.
std::vector<TakePassage> TakePassages(const std::vector<ClipUse::Part>& parts, const std::vector<Label>& labels,
                                      double length) {
    constexpr double LEAD = 0.15, TAIL = 0.35;
    std::vector<TakePassage> out;
    // Running index of the next passage's first word. It relies on labels holding one entry per
    // word of all the parts together, in reading order, since the indexes are used directly below.
    size_t w = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        // Never zero, because even an empty text splits into one piece; that keeps firstWord +
        // words - 1 within the passage.
        const size_t n = NarrationText::WordCount(parts[i].text);
        out.push_back({i, w, n, 0, 0});
        w += n;
    }
    for (size_t i = 0; i < out.size(); ++i) {
        TakePassage& p = out[i];
        const Label& first = labels[p.firstWord];
        const Label& last = labels[p.firstWord + p.words - 1];
        const bool hasNext = i + 1 < out.size();
        const double nextStart = hasNext ? labels[out[i + 1].firstWord].start : length;
        // The passage before is already settled when this runs, so starting no earlier than its
        // end keeps the two from overlapping.
        p.from = std::max(i ? out[i - 1].to : 0.0, first.start - LEAD);
        const double ends = last.end > last.start ? last.end : nextStart;
        p.to = std::min(ends + TAIL, hasNext ? nextStart - LEAD : length);
        // Keeps the lead of the next passage from clipping the last word. With an end at 4.00 and
        // the next start at 4.30, the line above gives 4.15 and it stands. With the next start at
        // 4.05 it gives 3.90, which is raised to 4.00, and the next passage then starts at 4.00 as
        // well.
        p.to = std::clamp(std::max(p.to, std::min(ends, nextStart)), p.from, length);
    }
    return out;
}

// A page's clip from its recorded passages: each levelled and taken from a
// little before its speech to a little after, one after another with a
// reader's pause between, in one voice's rate and in mono.
bool JoinPassages(const std::vector<DecodedAudio>& passages, DecodedAudio& out, std::string& error) {
    constexpr double MARGIN = 0.1, PAUSE = 0.8, TAIL = 0.35;
    // The first passage sets the sample rate for the whole page, so passages must not be empty;
    // the others are converted to it below.
    out = DecodedAudio{1, passages.front().sampleRate, {}};
    for (size_t i = 0; i < passages.size(); ++i) {
        DecodedAudio mono{1, out.sampleRate, {}};
        if (!Aligner::Mono(passages[i], out.sampleRate, mono.samples, error)) return false;
        double first = 0, last = 0;
        // A passage in which no speech is found adds neither sound nor a pause of its own.
        if (!RecordingCheck::SpeechSpan(mono, first, last)) continue;
        // Trimming comes before levelling so that long silence around the speech is not part of
        // what Normalise works on. A margin reaching past either end is cut short by Slice.
        mono = Slice(mono, first - MARGIN, last + MARGIN);
        Loudness::Normalise(mono.samples, mono.sampleRate);
        // The pause is added as zero samples before the passage: 0.8 s at 24000 Hz is 19200 of
        // them.
        if (i) out.samples.resize(out.samples.size() + static_cast<size_t>(PAUSE * out.sampleRate), 0.0f);
        out.samples.insert(out.samples.end(), mono.samples.begin(), mono.samples.end());
    }
    out.samples.resize(out.samples.size() + static_cast<size_t>(TAIL * out.sampleRate), 0.0f);
    return true;
}

// Times are brought to milliseconds before they go to the scenes or the cache, so a reused clip
// gives the same numbers as a freshly made one.
std::vector<double> InMillis(const std::vector<double>& times) {
    std::vector<double> out;
    out.reserve(times.size());
    for (double t : times) out.push_back(Narrator::Millis(t));
    return out;
}

// A stable digest of bytes, for the key of a recorded clip.
std::string Digest(std::string_view bytes) {
    // Each byte is mixed in before the multiplication, so the order of bytes counts, and the
    // unsigned product wraps by definition. Changing either constant changes the key of every
    // recorded clip, and all of them would be made again.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// A word the voice does not know, where it is first spoken.
struct Unknown {
    // Where the error is reported: the use belonging to the first spoken clip that has the word.
    const ClipUse* first = nullptr;
    std::string word; // as first written
    std::string guess;
    // A set, so a word repeated within one clip counts once in the "and N more" of the message.
    std::set<std::string> clips;
};

} // namespace

// Rounds down to a whole millisecond. The small addition is for values that floating point leaves
// just under one: 1.005 * 1000 comes out slightly below 1005 and would otherwise become 1.004. A
// real fraction is still dropped, so 1.2349 gives 1.234.
double Narrator::Millis(double seconds) { return std::floor(seconds * 1000.0 + 1e-6) / 1000.0; }

// The clip's extension picks the format: .ogg goes to the Vorbis encoder with its channels kept,
// and any other name is written as 16-bit mono WAV.
bool Narrator::Encode(const std::string& clip, const DecodedAudio& pcm, std::string& bytes, std::string& error) {
    if (clip.size() > 4 && clip.compare(clip.size() - 4, 4, ".ogg") == 0)
        return tools::VorbisEncoder::Encode(pcm, tools::VorbisEncoder::SPEECH, bytes, error);
    if (pcm.channels != 1) {
        error = "a .wav clip is written mono: name the clip .ogg to keep a stereo recording";
        return false;
    }
    std::vector<int16_t> s16;
    s16.reserve(pcm.samples.size());
    // Clamping comes before scaling because a sample beyond full scale would not fit 16 bits: 1.5
    // becomes 32767, and -1.0 becomes -32767.
    for (float v : pcm.samples)
        s16.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
    bytes = Pcm16Wav::Encode(s16, pcm.sampleRate);
    return true;
}

bool Narrator::Run(const NarrateOptions& o, NarrateSummary& summary, ContentErrors& errors) {
    summary = NarrateSummary{};
    // The caller may pass in a list that already has errors, so success is judged by growth and
    // not by emptiness.
    const size_t errorsBefore = errors.Size();
    std::error_code ec;

    // The scenes, in a stable order.
    std::vector<Scene> scenes;
    const fs::path sceneDir = o.source / "scenes";
    if (fs::is_directory(sceneDir, ec)) {
        for (auto it = fs::recursive_directory_iterator(sceneDir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
            Scene s;
            s.source = it->path();
            // Relative, with forward slashes on each platform. It names the output file, orders
            // the scenes and is the name listed in the cache.
            s.rel = (fs::path("scenes") / it->path().lexically_relative(sceneDir)).generic_string();
            scenes.push_back(std::move(s));
        }
    }
    // Directory order is unspecified. Sorting fixes which use of a clip comes first, and with it
    // where errors about the clip are reported.
    std::sort(scenes.begin(), scenes.end(), [](const Scene& a, const Scene& b) { return a.rel < b.rel; });
    for (Scene& s : scenes) {
        std::string error;
        if (!BookFiles::Read(s.source, s.bytes, error)) {
            errors.Add(s.source.string(), "", error);
            continue;
        }
        s.parsed.Parse(s.bytes, s.source.string(), errors);
    }
    summary.scenes = static_cast<int>(scenes.size());

    // One clip per path, whoever names it, with one text.
    std::map<std::string, Clip> clips;
    for (const Scene& s : scenes) {
        if (s.parsed.HasNarration()) ++summary.narratedScenes;
        for (const ClipUse& use : s.parsed.Clips()) {
            // try_emplace leaves an existing entry alone, so the first scene to name a clip sets
            // its text and each later one is only compared with it.
            auto [it, fresh] = clips.try_emplace(use.clip);
            Clip& c = it->second;
            if (fresh) {
                c.text = use.text;
                c.first = &use;
            } else if (c.text != use.text) {
                errors.Add(use.file, use.place, "the clip \"" + use.clip + "\" is also made at " + c.first->file +
                                                    ": " + c.first->place + " from a different text");
                continue;
            }
            c.timed = c.timed || use.timed;
        }
    }

    VoiceSettings voice;
    Lexicon lexicon;
    // Loaded even when the options bring their own voice, because the lexicon comes from here too;
    // the option then replaces the voice settings as a whole.
    BookVoice::Load(o.source, voice, lexicon, errors);
    if (o.voice) voice = *o.voice;
    const std::string bookJson = (o.source / "book.json").string();

    // Only clips made or reused in this run are put into next, so one that fails has no entry
    // there and is tried again on the next run.
    NarrateCache old, next;
    old.Load(o.cache);
    // Each output that belongs in the book, reused ones included. A file from an earlier run that
    // is missing here is deleted after a good run.
    std::vector<std::string> written;
    std::map<std::string, std::vector<double>> times;

    // A clip made: brought to the book's loudness, encoded as its path says,
    // and written into the book.
    auto store = [&](const std::string& clip, DecodedAudio pcm, const std::string& file, const std::string& place) {
        // pcm is taken by value because levelling changes it in place. Callers check a recording
        // before storing it, so the notes are about the sound as recorded.
        Loudness::Normalise(pcm.samples, pcm.sampleRate);
        std::string bytes, error;
        bool changed = false;
        if (!Encode(clip, pcm, bytes, error) || !BookFiles::WriteIfChanged(o.out / clip, bytes, changed, error)) {
            errors.Add(file, place, error);
            return false;
        }
        written.push_back(clip);
        return true;
    };

    auto warn = [&](const fs::path& file, const std::string& place, const std::string& message) {
        summary.warnings.push_back({file.string(), place, message});
    };
    // A recording's samples, or a reported failure.
    auto decode = [&](const Recording& rec, DecodedAudio& pcm) {
        std::string error;
        if (Aligner::Read(rec.audio.string(), pcm, error)) return true;
        errors.Add(rec.audio.string(), "", error);
        return false;
    };
    // A recording's labels: its label file, or, the first time, its alignment
    // to the text, written as its label file and kept from then on.
    auto labelsOf = [&](const Recording& rec, const std::string& text, DecodedAudio& pcm, bool& decoded,
                        std::string& labelText) {
        // When the label file exists, nothing is decoded and decoded stays false, so an unchanged
        // recording costs only file reads. When alignment had to decode, pcm and decoded hand the
        // samples back, and the caller does not read the audio twice. labelText goes into the
        // clip's key.
        std::string error;
        std::error_code ec;
        if (fs::exists(rec.labels, ec)) {
            if (BookFiles::Read(rec.labels, labelText, error)) return true;
            errors.Add(rec.labels.string(), "", error);
            return false;
        }
        if (!decoded && !(decoded = decode(rec, pcm))) return false;
        std::vector<AlignedWord> words;
        if (!Aligner::Align(pcm, text, lexicon, words, error)) {
            errors.Add(rec.audio.string(), "", error);
            return false;
        }
        labelText = LabelFile::Write(Aligner::AsLabels(words));
        // This writes beside the recording in the source folder, not into the book. The next run
        // finds the file and takes the branch above, so corrections made by hand are kept and the
        // warning below is given only in the run that aligned.
        bool changed = false;
        if (!BookFiles::WriteIfChanged(rec.labels, labelText, changed, error)) {
            errors.Add(rec.labels.string(), "", error);
            return false;
        }
        ++summary.aligned;
        std::vector<const AlignedWord*> doubtful;
        for (const AlignedWord& w : words)
            if (w.confidence < Aligner::DOUBTFUL) doubtful.push_back(&w);
        if (!doubtful.empty()) {
            std::string list;
            // At most five words are listed: seven doubtful ones give five with their times and "
            // and 2 more".
            for (size_t i = 0; i < doubtful.size() && i < 5; ++i) {
                char t[32];
                std::snprintf(t, sizeof t, " (%.2f s)", doubtful[i]->start);
                list += (i ? ", \"" : "\"") + doubtful[i]->text + "\"" + t;
            }
            if (doubtful.size() > 5) list += " and " + std::to_string(doubtful.size() - 5) + " more";
            warn(rec.audio, At(doubtful[0]->start),
                 "the alignment is doubtful at " + list +
                     ": listen there. If the recording says other words than the text, record it again or "
                     "change the text; if it says the text, open " +
                     rec.labels.filename().string() +
                     " as a label track with the recording in an audio editor and put those labels right");
        }
        return true;
    };
    auto check = [&](const Recording& rec, const DecodedAudio& pcm, const std::string& text) {
        for (const RecordingNote& n : RecordingCheck::Check(pcm, NarrationText::WordCount(text)))
            warn(rec.audio, At(n.at), n.message);
    };
    auto seconds = [](const DecodedAudio& pcm) {
        return static_cast<double>(pcm.samples.size() / static_cast<size_t>(std::max(1, pcm.channels))) /
               pcm.sampleRate;
    };
    // The key alone is not enough: if the clip was deleted from the output folder, it has to be
    // made again.
    auto reusable = [&](const std::string& clip, const std::string& key) {
        const NarrateCache::Entry* had = old.Find(clip);
        std::error_code ec;
        return had && had->key == key && fs::is_regular_file(o.out / clip, ec);
    };
    // Besides restoring the times, this carries the entry over to the new cache and lists the file
    // as written; without these the clip would be made again next time and removed at the end of
    // this run.
    auto reuse = [&](const std::string& clip, const std::string& key, bool timed) {
        if (!reusable(clip, key)) return false;
        const NarrateCache::Entry* had = old.Find(clip);
        if (timed) times[clip] = had->times;
        next.Put(clip, *had);
        written.push_back(clip);
        ++summary.unchanged;
        return true;
    };

    // Which clips have recordings; a recording is of one clip (or one page).
    std::map<std::string, Recording> recordings;
    // Finds a recording claimed twice: Bed.wav fits both "narration/Bed.ogg" and the page
    // "narration/Bed_page.ogg". The clip that sorts first keeps it and the other is reported.
    std::map<fs::path, std::string> recordedAs;
    for (const auto& [clip, c] : clips) {
        Recording rec;
        if (!FindRecording(o.source, clip, !c.first->parts.empty(), rec, errors)) continue;
        auto [it, fresh] = recordedAs.try_emplace(rec.audio, clip);
        if (!fresh) {
            errors.Add(rec.audio.string(), "",
                       "the recording could be of the clip \"" + it->second + "\" or of \"" + clip +
                           "\": rename it after the one it is");
            continue;
        }
        recordings[clip] = rec;
    }

    // Pages read in one take: the whole-page clip is the take, each passage
    // the part of it between the pauses that part it from its neighbours.
    std::set<std::string> cut; // passages made from a take
    for (const auto& [clip, c] : clips) {
        auto rec = recordings.find(clip);
        if (c.first->parts.empty() || rec == recordings.end()) continue;
        const std::vector<ClipUse::Part>& parts = c.first->parts;
        bool clash = false;
        for (const ClipUse::Part& part : parts) {
            if (!part.clip.empty()) cut.insert(part.clip); // not read on their own, even when refused here
            if (part.clip.empty() || !recordings.count(part.clip)) continue;
            errors.Add(recordings[part.clip].audio.string(), "",
                       "the passage \"" + part.clip + "\" is recorded here and in the page's take " +
                           rec->second.audio.filename().string() + ": keep one of them");
            clash = true;
        }
        if (clash) continue;
        std::string bytes, labelText, error;
        if (!BookFiles::Read(rec->second.audio, bytes, error)) {
            errors.Add(rec->second.audio.string(), "", error);
            continue;
        }
        DecodedAudio pcm;
        bool decoded = false;
        if (!labelsOf(rec->second, c.text, pcm, decoded, labelText)) continue;
        // Digests of the take and its labels are both in the key, so moving one label cuts all the
        // passages again even though the audio is the same.
        const std::string key =
            std::string(ToolVersion()) + "; take " + Digest(bytes) + "; labels " + Digest(labelText) + "; " + c.text;
        // The take and its passages are made together: all of them again, or none.
        auto passageKey = [&](size_t i) { return key + "; passage " + std::to_string(i); };
        // A single changed or absent output makes this false, and then the take and all its
        // passages are made anew.
        bool all = reusable(clip, key);
        for (size_t i = 0; i < parts.size(); ++i)
            all = all && (parts[i].clip.empty() || reusable(parts[i].clip, passageKey(i)));
        if (all) {
            reuse(clip, key, false);
            for (size_t i = 0; i < parts.size(); ++i)
                if (!parts[i].clip.empty()) reuse(parts[i].clip, passageKey(i), true);
            continue;
        }
        if (!decoded && !decode(rec->second, pcm)) continue;
        std::vector<Label> labels;
        std::vector<double> starts;
        if (!LabelFile::Parse(labelText, rec->second.labels.string(), labels, errors) ||
            !LabelFile::WordTimes(labels, c.text, seconds(pcm), rec->second.labels.string(), starts, errors))
            continue;
        check(rec->second, pcm, c.text);
        for (const TakePassage& p : TakePassages(parts, labels, seconds(pcm))) {
            const ClipUse::Part& part = parts[p.part];
            if (part.clip.empty()) continue;
            std::vector<double> own;
            // Word times are moved from the take to the cut: a word at 12.40 in a passage cut from
            // 12.25 starts at 0.15. One that lies before the cut starts at 0.
            for (size_t w = p.firstWord; w < p.firstWord + p.words; ++w)
                own.push_back(std::max(0.0, starts[w] - p.from));
            if (!store(part.clip, Slice(pcm, p.from, p.to), rec->second.audio.string(), "")) continue;
            times[part.clip] = InMillis(own);
            next.Put(part.clip, {passageKey(p.part), times[part.clip]});
            ++summary.recorded;
        }
        // Has to follow the loop over the passages, since it gives away the samples they are
        // sliced from. The page clip is stored without word times.
        if (store(clip, std::move(pcm), rec->second.audio.string(), "")) {
            next.Put(clip, {key, {}});
            ++summary.recorded;
        }
    }

    std::string synthKey;
    std::vector<std::string> toSpeak;
    std::vector<std::pair<std::string, const Clip*>> speaking;
    auto synthesise = [&](const std::string& clip, const Clip& c) {
        // Built on first need, so a book without clips to speak never asks for the synthesiser's
        // version.
        if (synthKey.empty())
            synthKey = std::string(ToolVersion()) + "; " + Synthesiser::Version(voice) + "; " + voice.Describe() + "; ";
        if (reuse(clip, synthKey + lexicon.UsedBy(c.text) + c.text, c.timed)) return;
        // These two lists grow together: entry i of the results belongs to entry i of speaking.
        // The pointer stays valid because a std::map does not move its entries.
        toSpeak.push_back(c.text);
        speaking.emplace_back(clip, &c);
    };
    // The recordings of passages (and of clips with no page), with what
    // makes each of them for a page's clip joined from its passages.
    std::map<std::string, std::string> recordedKey;
    for (const auto& [clip, c] : clips) {
        if (cut.count(clip) || (!c.first->parts.empty() && recordings.count(clip))) continue;
        if (!c.first->parts.empty()) continue; // whole-page clips once their passages are known
        auto rec = recordings.find(clip);
        if (rec == recordings.end()) {
            synthesise(clip, c);
            continue;
        }
        std::string audio, labelText, error;
        if (!BookFiles::Read(rec->second.audio, audio, error)) {
            errors.Add(rec->second.audio.string(), "", error);
            continue;
        }
        DecodedAudio pcm;
        bool decoded = false;
        // Only a timed clip needs labels. An untimed one is never aligned, and its label file is
        // not read.
        if (c.timed && !labelsOf(rec->second, c.text, pcm, decoded, labelText)) continue;
        const std::string key = std::string(ToolVersion()) + "; recorded " + Digest(audio) + "; labels " +
                                Digest(labelText) + "; " + c.text;
        // Noted before the clip is reused or made, because the page pass below needs the key in
        // both cases, to tell recorded passages from spoken ones and to build the page's own key.
        recordedKey[clip] = key;
        if (reuse(clip, key, c.timed)) continue;
        if (!decoded && !decode(rec->second, pcm)) continue;
        if (c.timed) {
            std::vector<Label> labels;
            std::vector<double> starts;
            if (!LabelFile::Parse(labelText, rec->second.labels.string(), labels, errors) ||
                !LabelFile::WordTimes(labels, c.text, seconds(pcm), rec->second.labels.string(), starts, errors))
                continue;
            times[clip] = InMillis(starts);
        }
        check(rec->second, pcm, c.text);
        if (!store(clip, std::move(pcm), rec->second.audio.string(), "")) continue;
        next.Put(clip, {key, times[clip]});
        ++summary.recorded;
    }

    // Whole-page clips: a page whose passages are all recorded is joined
    // from them, with a reader's pause between; otherwise the voice reads it.
    for (const auto& [clip, c] : clips) {
        // A page with a take was dealt with above, so what is left is either joined or spoken.
        if (c.first->parts.empty() || recordings.count(clip)) continue;
        std::vector<const ClipUse::Part*> recorded, synthetic;
        for (const ClipUse::Part& part : c.first->parts) {
            if (part.clip.empty()) continue;
            (recordedKey.count(part.clip) ? recorded : synthetic).push_back(&part);
        }
        // A page is never mixed from both kinds of voice: one passage without a recording sends
        // the whole page to the synthesiser. The warning is only for pages that have some
        // recordings.
        if (recorded.empty() || !synthetic.empty()) {
            if (!recorded.empty()) {
                std::string missing;
                for (size_t i = 0; i < synthetic.size(); ++i) missing += (i ? ", " : "") + Stem(synthetic[i]->clip);
                warn(c.first->file, c.first->place,
                     "the page's passages are partly recorded: " + missing + " and the whole-page clip \"" + clip +
                         "\" are still the synthetic voice; record " +
                         (synthetic.size() == 1 ? "that passage" : "those passages") +
                         " too (or the whole page in one take, " + Stem(clip).substr(0, Stem(clip).rfind("_page")) +
                         ".wav)");
            }
            synthesise(clip, c);
            continue;
        }
        std::string key = std::string(ToolVersion()) + "; joined";
        // The key is made of the passages' keys, so a change to the audio, labels or text of one
        // passage joins the page again.
        for (const ClipUse::Part* part : recorded) key += "; " + recordedKey[part->clip];
        if (reuse(clip, key, false)) continue;
        std::vector<DecodedAudio> pieces;
        for (const ClipUse::Part* part : recorded) {
            pieces.emplace_back();
            // An emptied list marks the failure. recorded is not empty here, so pieces can only be
            // empty after a failed decode, which has already been reported.
            if (!decode(recordings[part->clip], pieces.back())) pieces.clear();
            if (pieces.empty()) break;
        }
        if (pieces.empty()) continue;
        DecodedAudio joined;
        std::string error;
        if (!JoinPassages(pieces, joined, error)) {
            errors.Add(c.first->file, c.first->place, error);
            continue;
        }
        if (!store(clip, std::move(joined), c.first->file, c.first->place)) continue;
        next.Put(clip, {key, {}});
        ++summary.recorded;
    }

    if (!toSpeak.empty()) {
        std::vector<Speech> speech;
        std::string error;
        if (!Synthesiser::SpeakAll(toSpeak, voice, lexicon, o.jobs, speech, error)) {
            errors.Add(bookJson, "/narration", error);
        } else {
            std::map<std::string, Unknown> unknown;
            for (size_t i = 0; i < speech.size(); ++i) {
                const auto& [clip, c] = speaking[i];
                Speech& sp = speech[i];
                for (const std::string& p : sp.problems)
                    errors.Add(c->first->file, c->first->place, "the passage \"" + c->text + "\": " + p);
                for (const auto& [word, guess] : sp.unknownWords) {
                    // Entries are keyed in lower case, so "Moon" and "moon" are reported once,
                    // spelt as first met. tolower needs an unsigned value, hence the cast for
                    // bytes past ASCII.
                    std::string low = word;
                    for (char& ch : low) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                    Unknown& u = unknown[low];
                    if (!u.first) u.first = c->first, u.guess = guess, u.word = word;
                    u.clips.insert(clip);
                }
                // A clip with a problem or an unknown word is not stored. Its unknown words are
                // reported after the loop, once it is known how many clips share them.
                if (!sp.problems.empty() || !sp.unknownWords.empty()) continue;
                std::vector<double> starts(sp.clip.wordTimes.begin(), sp.clip.wordTimes.end());
                DecodedAudio pcm;
                pcm.channels = 1;
                pcm.sampleRate = sp.clip.sampleRate;
                pcm.samples = std::move(sp.clip.samples);
                if (!store(clip, std::move(pcm), c->first->file, c->first->place)) continue;
                if (c->timed) times[clip] = InMillis(starts);
                // The times are cached even for an untimed clip. The key does not say whether
                // times were wanted, so a later run that wants them can reuse this entry.
                next.Put(clip, {synthKey + lexicon.UsedBy(c->text) + c->text, InMillis(starts)});
                ++summary.synthesised;
            }
            const fs::path lexiconFile = fs::path(o.source) / "narration" / "lexicon.txt";
            for (const auto& [word, u] : unknown) {
                std::string guess = u.guess;
                for (char& ch : guess) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                // The voice's schwa is AH0 in a pronouncing dictionary.
                for (size_t at = guess.find("AX"); at != std::string::npos; at = guess.find("AX", at))
                    guess.replace(at, 2, "AH");
                std::string upper = u.word;
                for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                // Cannot wrap below zero, since each entry was given a clip when it was created.
                const size_t more = u.clips.size() - 1;
                errors.Add(u.first->file, u.first->place,
                           "the voice does not know the word \"" + u.word + "\"" +
                               (more ? " (in this passage and " + std::to_string(more) + " more)" : "") +
                               ": add it to " + lexiconFile.string() + ", for instance \"" + upper + "  " + guess +
                               "\" if that is how it is said (that is the voice's guess)");
            }
        }
    }

    const bool ok = errors.Size() == errorsBefore;
    // Scenes wait until every clip has succeeded; after an error the book keeps the scenes it had,
    // although clips made in this run are already in place.
    if (ok) {
        for (const Scene& s : scenes) {
            const std::string text = s.parsed.HasNarration() ? s.parsed.Write(times) : s.bytes;
            std::string error;
            bool changed = false;
            if (!BookFiles::WriteIfChanged(o.out / s.rel, text, changed, error)) errors.Add(s.rel, "", error);
            written.push_back(s.rel);
        }
        // What an earlier run made and nothing makes now goes, so that a
        // renamed clip or scene does not linger in the book.
        const std::set<std::string> now(written.begin(), written.end());
        for (const std::string& f : old.Files()) {
            const fs::path rel(f);
            // The names come from the cache file, so absolute ones and those containing ".." are
            // passed over: only paths below the output folder are deleted.
            if (now.count(f) || rel.is_absolute() || f.find("..") != std::string::npos) continue;
            if (fs::remove(o.out / rel, ec)) ++summary.removed;
        }
        next.SetFiles(std::vector<std::string>(now.begin(), now.end()));
    } else {
        // Keep what is still in the book listed, so that a later good run can tidy it.
        std::set<std::string> all(written.begin(), written.end());
        all.insert(old.Files().begin(), old.Files().end());
        next.SetFiles(std::vector<std::string>(all.begin(), all.end()));
    }
    std::string error;
    // Saved after a failed run too, so clips that did succeed are reused when the run is repeated.
    // An empty cache path means no cache is written.
    if (!o.cache.empty() && !next.Save(o.cache, error)) errors.Add(o.cache.string(), "", error);
    // Counted again because writing the scenes or the cache may have added errors since ok was
    // set.
    return errors.Size() == errorsBefore;
}

} // namespace pb::narrate
