#include "Narrator.h"
#include "BookFiles.h"
#include "BookVoice.h"
#include "Loudness.h"
#include "LabelFile.h"
#include "NarrateCache.h"
#include "NarrationScene.h"
#include "NarrationText.h"
#include "Pcm16Wav.h"
#include "audio/VorbisEncoder.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/detail/AudioDecoder.h"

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

struct Scene {
    fs::path source;
    std::string rel; // "scenes/Bed.json"
    std::string bytes;
    NarrationScene parsed;
};

// Every use of one clip path, across all scenes.
struct Clip {
    std::string text;
    bool timed = false;
    const ClipUse* first = nullptr;
};

struct Recording {
    fs::path audio;
    fs::path labels;
};

// A recorded clip for "narration/<name>.ogg" is narration/recorded/<name>.wav
// or .ogg in the sources, with its labels in narration/recorded/<name>.txt.
bool FindRecording(const fs::path& source, const std::string& clip, Recording& r, ContentErrors& errors) {
    const std::string name = fs::path(clip.substr(std::string("narration/").size())).replace_extension().string();
    const fs::path base = source / "narration" / "recorded" / name;
    const fs::path wav = fs::path(base).concat(".wav"), ogg = fs::path(base).concat(".ogg");
    std::error_code ec;
    const bool hasWav = fs::is_regular_file(wav, ec), hasOgg = fs::is_regular_file(ogg, ec);
    if (hasWav && hasOgg) {
        errors.Add(ogg.string(), "", "two recordings for the clip \"" + clip + "\": keep either " +
                                         wav.filename().string() + " or " + ogg.filename().string());
        return false;
    }
    if (!hasWav && !hasOgg) return false;
    r.audio = hasWav ? wav : ogg;
    r.labels = fs::path(base).concat(".txt");
    return true;
}

bool DecodeRecording(const fs::path& p, const std::string& bytes, DecodedAudio& pcm, ContentErrors& errors) {
    std::string error;
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!AudioDecoder::Decode(data, pcm, error)) {
        errors.Add(p.string(), "", "cannot decode the recording: " + error);
        return false;
    }
    return true;
}

std::vector<double> InMillis(const std::vector<double>& times) {
    std::vector<double> out;
    out.reserve(times.size());
    for (double t : times) out.push_back(Narrator::Millis(t));
    return out;
}

// A stable digest of bytes, for the key of a recorded clip.
std::string Digest(std::string_view bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// A word the voice does not know, where it is first spoken.
struct Unknown {
    const ClipUse* first = nullptr;
    std::string word; // as first written
    std::string guess;
    std::set<std::string> clips;
};

} // namespace

double Narrator::Millis(double seconds) { return std::floor(seconds * 1000.0 + 1e-6) / 1000.0; }

bool Narrator::Encode(const std::string& clip, const DecodedAudio& pcm, std::string& bytes, std::string& error) {
    if (clip.size() > 4 && clip.compare(clip.size() - 4, 4, ".ogg") == 0)
        return tools::VorbisEncoder::Encode(pcm, tools::VorbisEncoder::SPEECH, bytes, error);
    if (pcm.channels != 1) {
        error = "a .wav clip is written mono: name the clip .ogg to keep a stereo recording";
        return false;
    }
    std::vector<int16_t> s16;
    s16.reserve(pcm.samples.size());
    for (float v : pcm.samples)
        s16.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
    bytes = Pcm16Wav::Encode(s16, pcm.sampleRate);
    return true;
}

bool Narrator::Run(const NarrateOptions& o, NarrateSummary& summary, ContentErrors& errors) {
    summary = NarrateSummary{};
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
            s.rel = (fs::path("scenes") / it->path().lexically_relative(sceneDir)).generic_string();
            scenes.push_back(std::move(s));
        }
    }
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
    BookVoice::Load(o.source, voice, lexicon, errors);
    if (o.voice) voice = *o.voice;
    const std::string bookJson = (o.source / "book.json").string();

    NarrateCache old, next;
    old.Load(o.cache);
    std::vector<std::string> written;
    std::map<std::string, std::vector<double>> times;

    // A clip made: brought to the book's loudness, encoded as its path says,
    // and written into the book.
    auto store = [&](const std::string& clip, DecodedAudio pcm, const std::string& file, const std::string& place) {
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

    std::string synthKey;
    std::vector<std::string> toSpeak;
    std::vector<std::pair<std::string, const Clip*>> speaking;
    for (const auto& [clip, c] : clips) {
        Recording rec;
        if (FindRecording(o.source, clip, rec, errors)) {
            std::string audio, labelText, error;
            if (!BookFiles::Read(rec.audio, audio, error)) {
                errors.Add(rec.audio.string(), "", error);
                continue;
            }
            if (c.timed && !BookFiles::Read(rec.labels, labelText, error)) {
                errors.Add(rec.labels.string(), "", "a recorded clip needs its label file, one label per word: " + error);
                continue;
            }
            const std::string key = std::string(ToolVersion()) + "; recorded " + Digest(audio) + "; labels " +
                                    Digest(labelText) + "; " + c.text;
            const NarrateCache::Entry* had = old.Find(clip);
            std::error_code ec;
            if (had && had->key == key && fs::is_regular_file(o.out / clip, ec)) {
                if (c.timed) times[clip] = had->times;
                next.Put(clip, *had);
                written.push_back(clip);
                ++summary.unchanged;
                continue;
            }
            DecodedAudio pcm;
            if (!DecodeRecording(rec.audio, audio, pcm, errors)) continue;
            const double seconds = static_cast<double>(pcm.samples.size() / static_cast<size_t>(pcm.channels)) /
                                   pcm.sampleRate;
            std::vector<double> starts;
            if (c.timed) {
                std::vector<Label> labels;
                if (!LabelFile::Parse(labelText, rec.labels.string(), labels, errors)) continue;
                if (!LabelFile::WordTimes(labels, NarrationText::WordCount(c.text), seconds, rec.labels.string(),
                                          starts, errors))
                    continue;
                times[clip] = InMillis(starts);
            }
            if (!store(clip, std::move(pcm), rec.audio.string(), "")) continue;
            next.Put(clip, {key, times[clip]});
            ++summary.recorded;
            continue;
        }

        if (synthKey.empty())
            synthKey = std::string(ToolVersion()) + "; " + Synthesiser::Version(voice) + "; " + voice.Describe() + "; ";
        const std::string key = synthKey + lexicon.UsedBy(c.text) + c.text;
        const NarrateCache::Entry* had = old.Find(clip);
        std::error_code ec;
        if (had && had->key == key && fs::is_regular_file(o.out / clip, ec)) {
            if (c.timed) times[clip] = had->times;
            next.Put(clip, *had);
            written.push_back(clip);
            ++summary.unchanged;
            continue;
        }
        toSpeak.push_back(c.text);
        speaking.emplace_back(clip, &c);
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
                    std::string low = word;
                    for (char& ch : low) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                    Unknown& u = unknown[low];
                    if (!u.first) u.first = c->first, u.guess = guess, u.word = word;
                    u.clips.insert(clip);
                }
                if (!sp.problems.empty() || !sp.unknownWords.empty()) continue;
                std::vector<double> starts(sp.clip.wordTimes.begin(), sp.clip.wordTimes.end());
                DecodedAudio pcm;
                pcm.channels = 1;
                pcm.sampleRate = sp.clip.sampleRate;
                pcm.samples = std::move(sp.clip.samples);
                if (!store(clip, std::move(pcm), c->first->file, c->first->place)) continue;
                if (c->timed) times[clip] = InMillis(starts);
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
    if (!o.cache.empty() && !next.Save(o.cache, error)) errors.Add(o.cache.string(), "", error);
    return errors.Size() == errorsBefore;
}

} // namespace pb::narrate
