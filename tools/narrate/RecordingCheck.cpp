/*
 * Judges a decoded recording by its levels and its word count, and gives back notes in order of
 * time. The sound is brought to mono and cut into 10 ms windows, each marked as speech or pause
 * against the recording's own speech level, so that a quiet reading is not taken for silence.
 * Check takes the span of speech from SpeechSpan and measures the length and the pauses by it,
 * while clipping is looked for in the samples as they came. Nothing is kept between calls.
 */
#include "RecordingCheck.h"
#include "Aligner.h"
#include "Loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pb::narrate {

namespace {

constexpr double WINDOW = 0.01; // seconds
// A picture book is read at about this many words a minute; a recording far
// from it is most likely not the recording of its text.
constexpr double READING_WPM = 140;
// Quieter than the speech by this much is a pause.
constexpr double PAUSE_BELOW_SPEECH_DB = 28;
constexpr double LEADING_SILENCE = 1.0, TRAILING_SILENCE = 1.5;
// Speech levelled up by more than this brings the room's hum up with it.
constexpr double QUIET_SPEECH_DB = -42;

std::string Seconds(double s, int decimals = 1) {
    char b[32];
    std::snprintf(b, sizeof b, "%.*f s", decimals, s);
    return b;
}

std::vector<float> Mono(const DecodedAudio& pcm) {
    std::vector<float> mono;
    std::string unused; // at its own rate, nothing is resampled, so nothing can fail
    Aligner::Mono(pcm, pcm.sampleRate, mono, unused);
    return mono;
}

// Whether each 10 ms window is speech (true) or a pause.
std::vector<bool> Voiced(const std::vector<float>& mono, int rate) {
    const Loudness::Level level = Loudness::Measure(mono, rate);
    std::vector<bool> out;
    const size_t w = std::max<size_t>(1, static_cast<size_t>(rate * WINDOW));
    // Without measured speech there is no level to set a floor by, so every window is a pause and
    // SpeechSpan answers false.
    if (level.speechSeconds <= 0) return std::vector<bool>(mono.size() / w, false);
    // Divided by 10, not 20, because the floor is compared with a mean of squares: speech at -20
    // dB puts it at -48 dB, about 0.000016.
    const double floor = std::pow(10.0, (level.speechDb - PAUSE_BELOW_SPEECH_DB) / 10.0);
    for (size_t at = 0; at + w <= mono.size(); at += w) {
        double sum = 0;
        for (size_t i = at; i < at + w; ++i) sum += static_cast<double>(mono[i]) * mono[i];
        out.push_back(sum / static_cast<double>(w) > floor);
    }
    return out;
}

} // namespace

bool RecordingCheck::SpeechSpan(const DecodedAudio& pcm, double& first, double& last) {
    const std::vector<bool> voiced = Voiced(Mono(pcm), pcm.sampleRate);
    const auto a = std::find(voiced.begin(), voiced.end(), true);
    if (a == voiced.end()) return false;
    const auto b = std::find(voiced.rbegin(), voiced.rend(), true);
    first = static_cast<double>(a - voiced.begin()) * WINDOW;
    // rend() - b counts the windows up to and including the last voiced one, so `last` is that
    // window's end: windows 20 to 49 voiced give 0.20 and 0.50.
    last = static_cast<double>(voiced.rend() - b) * WINDOW;
    return true;
}

std::vector<RecordingNote> RecordingCheck::Check(const DecodedAudio& pcm, size_t wordCount) {
    std::vector<RecordingNote> notes;
    // The rate is divided by below, so it must be positive; a recording without samples gets no
    // note at all.
    if (pcm.sampleRate <= 0 || pcm.samples.empty()) return notes;
    const std::vector<float> mono = Mono(pcm);
    const double length = static_cast<double>(mono.size()) / pcm.sampleRate;
    const std::vector<bool> voiced = Voiced(mono, pcm.sampleRate);
    double first = 0, last = 0;
    // The checks below all need a span of speech, so a silent recording gets this one note only.
    if (!SpeechSpan(pcm, first, last)) {
        notes.push_back({0, "the recording is silent: check the microphone and its input level, and record again"});
        return notes;
    }

    // Its length against its text.
    const double speech = last - first;
    // 14 words are expected to take 6 s, which passes between 2.4 s and 16 s. The floor of one
    // second keeps a text of one or two words from being held to a fraction of a second.
    const double expected = std::max(1.0, static_cast<double>(wordCount) * 60.0 / READING_WPM);
    const std::string against = Seconds(speech) + " of speech for a text of " + std::to_string(wordCount) + " word" +
                                (wordCount == 1 ? "" : "s") + " (read aloud it takes about " + Seconds(expected) + ")";
    if (speech < expected * 0.4)
        notes.push_back({first, "much shorter than its text: " + against +
                                    "; check that this is the recording of this text, all of it"});
    else if (speech > expected * 2.5 + 1.0)
        notes.push_back({first, "much longer than its text: " + against +
                                    "; check that it says only this text (a page read in one take is named "
                                    "after the page's whole-page clip)"});

    // Pauses a child would wait through.
    if (first > LEADING_SILENCE)
        notes.push_back({0, "the recording starts with " + Seconds(first) +
                                " of silence: trim it in an audio editor (then delete its label file, if any, to "
                                "have it aligned again)"});
    for (size_t i = 0; i < voiced.size();) {
        if (voiced[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < voiced.size() && !voiced[j]) ++j;
        const double from = static_cast<double>(i) * WINDOW, to = static_cast<double>(j) * WINDOW;
        // The silences before and after the speech are shut out here, because each has a limit and
        // a note of its own.
        if (from > first && to < last && to - from > LONG_SILENCE)
            notes.push_back({from, Seconds(to - from) +
                                       " of silence: a child waits through it; shorten the pause in an audio editor "
                                       "(then delete its label file, if any, to have it aligned again)"});
        // j is past i here, since window i was a pause, so the walk moves on and a long pause
        // gives one note.
        i = j;
    }
    if (length - last > TRAILING_SILENCE)
        notes.push_back({last, "the recording ends with " + Seconds(length - last) +
                                   " of silence: trim it in an audio editor (then delete its label file, if any, to "
                                   "have it aligned again)"});

    // Clipping: a run of samples held at full scale, where the recorder ran
    // out of level. One full-scale sample alone is a loud peak, not a clip.
    std::vector<double> clips;
    const size_t ch = static_cast<size_t>(std::max(1, pcm.channels));
    const size_t frames = pcm.samples.size() / ch;
    for (size_t c = 0; c < ch; ++c) {
        size_t run = 0;
        for (size_t i = 0; i < frames; ++i) {
            const bool full = std::fabs(pcm.samples[i * ch + c]) >= 0.99f;
            run = full ? run + 1 : 0;
            const double t = static_cast<double>(i) / pcm.sampleRate;
            // Testing for exactly 3 counts a run once however long it is, at its third sample. A
            // place is added only when it lies more than 0.05 s after the last one, so a burst of
            // clipped peaks is told as one.
            if (run == 3 && (clips.empty() || t - clips.back() > 0.05)) clips.push_back(t);
        }
    }
    std::sort(clips.begin(), clips.end());
    if (!clips.empty()) {
        std::string where;
        for (size_t i = 0; i < clips.size() && i < 3; ++i) where += (i ? ", " : "") + Seconds(clips[i], 2);
        if (clips.size() > 3) where += " (" + std::to_string(clips.size()) + " places in all)";
        notes.push_back({clips[0], "clipped at " + where +
                                       ": the input level was too high; record it again with the level lower "
                                       "(the loudest words peaking around -6 dBFS)"});
    }
    const Loudness::Level level = Loudness::Measure(mono, pcm.sampleRate);
    if (level.speechDb < QUIET_SPEECH_DB) {
        char db[16];
        std::snprintf(db, sizeof db, "%.0f", level.speechDb);
        notes.push_back({first, std::string("recorded very quietly (speech at ") + db +
                                    " dBFS): levelling it brings up the room's noise too; record it again nearer "
                                    "the microphone or with the input level higher"});
    }
    // Stable, so that notes at the same time keep the order of the checks: the length note comes
    // before the one on quiet speech, both being at `first`.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const RecordingNote& a, const RecordingNote& b) { return a.at < b.at; });
    return notes;
}

} // namespace pb::narrate
