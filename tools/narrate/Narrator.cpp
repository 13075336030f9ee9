#include "Narrator.h"
#include "BookFiles.h"
#include "LabelFile.h"
#include "NarrateCache.h"
#include "NarrationScene.h"
#include "NarrationText.h"
#include "Pcm16Wav.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/detail/AudioDecoder.h"

#include <algorithm>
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
    std::string builtName; // the clip's path in the built book
};

// A recorded clip for "narration/<name>.wav" is narration/recorded/<name>.wav
// or .ogg in the sources, with its labels in narration/recorded/<name>.txt.
bool FindRecording(const fs::path& source, const std::string& clip, Recording& r, ContentErrors& errors) {
    const std::string name = clip.substr(std::string("narration/").size(), clip.size() - 14);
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
    r.builtName = hasWav ? clip : "narration/" + name + ".ogg";
    return true;
}

bool ClipSeconds(const fs::path& p, const std::string& bytes, double& seconds, ContentErrors& errors) {
    DecodedAudio pcm;
    std::string error;
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!AudioDecoder::Decode(data, pcm, error)) {
        errors.Add(p.string(), "", "cannot decode the recording: " + error);
        return false;
    }
    seconds = AudioClip(p.filename().string(), std::move(pcm)).Length();
    return true;
}

std::vector<double> InMillis(const std::vector<double>& times) {
    std::vector<double> out;
    out.reserve(times.size());
    for (double t : times) out.push_back(Narrator::Millis(t));
    return out;
}

} // namespace

double Narrator::Millis(double seconds) { return std::floor(seconds * 1000.0 + 1e-6) / 1000.0; }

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

    NarrateCache old, next;
    old.Load(o.cache);
    std::vector<std::string> written;
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, std::string> renamed;
    const std::string synthKey =
        std::string(ToolVersion()) + "; " + Synthesiser::Get().Version() + "; " + o.voice.Describe() + "; ";

    for (const auto& [clip, c] : clips) {
        Recording rec;
        if (FindRecording(o.source, clip, rec, errors)) {
            std::string audio, error;
            double seconds = 0;
            if (!BookFiles::Read(rec.audio, audio, error)) {
                errors.Add(rec.audio.string(), "", error);
                continue;
            }
            if (!ClipSeconds(rec.audio, audio, seconds, errors)) continue;
            std::vector<double> starts;
            if (c.timed) {
                std::string labelText;
                if (!BookFiles::Read(rec.labels, labelText, error)) {
                    errors.Add(rec.labels.string(), "", "a recorded clip needs its label file, one label per word: " + error);
                    continue;
                }
                std::vector<Label> labels;
                if (!LabelFile::Parse(labelText, rec.labels.string(), labels, errors)) continue;
                if (!LabelFile::WordTimes(labels, NarrationText::WordCount(c.text), seconds, rec.labels.string(),
                                          starts, errors))
                    continue;
                times[clip] = InMillis(starts);
            }
            bool changed = false;
            if (!BookFiles::WriteIfChanged(o.out / rec.builtName, audio, changed, error)) {
                errors.Add(rec.audio.string(), "", error);
                continue;
            }
            if (rec.builtName != clip) renamed[clip] = rec.builtName;
            written.push_back(rec.builtName);
            next.Put(clip, {"recorded", times[clip]});
            ++summary.recorded;
            continue;
        }

        const std::string key = synthKey + c.text;
        const NarrateCache::Entry* had = old.Find(clip);
        if (had && had->key == key && fs::is_regular_file(o.out / clip, ec)) {
            if (c.timed) times[clip] = had->times;
            next.Put(clip, *had);
            written.push_back(clip);
            ++summary.unchanged;
            continue;
        }
        SpeechClip speech;
        std::string error;
        if (!Synthesiser::Get().Speak(c.text, o.voice, speech, error)) {
            errors.Add(c.first->file, c.first->place, error);
            continue;
        }
        bool changed = false;
        if (!BookFiles::WriteIfChanged(o.out / clip, Pcm16Wav::Encode(speech.samples, speech.sampleRate), changed,
                                       error)) {
            errors.Add(c.first->file, c.first->place, error);
            continue;
        }
        std::vector<double> starts(speech.wordTimes.begin(), speech.wordTimes.end());
        if (c.timed) times[clip] = InMillis(starts);
        next.Put(clip, {key, InMillis(starts)});
        written.push_back(clip);
        ++summary.synthesised;
    }

    const bool ok = errors.Size() == errorsBefore;
    if (ok) {
        for (const Scene& s : scenes) {
            const std::string text = s.parsed.HasNarration() ? s.parsed.Write(times, renamed) : s.bytes;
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
