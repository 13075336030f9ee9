#pragma once
#include "LabelFile.h"
#include "Lexicon.h"
#include "platform/audio/AudioClip.h"

#include <string>
#include <string_view>
#include <vector>

namespace pb::narrate {

// Finds where each word of a text is said in a recording: forced alignment
// with Debian's pocketsphinx and its American English model, against a
// grammar of exactly the text's words (silence allowed between them).
//
//     std::vector<AlignedWord> words;
//     std::string error;
//     if (Aligner::Align(pcm, "It was bedtime.", lexicon, words, error))
//         for (const AlignedWord& w : words)
//             if (w.confidence < Aligner::DOUBTFUL) ...  // listen there
//
// The book's lexicon gives the words the recogniser's dictionary lacks.
struct AlignedWord {
    std::string text;   // the space-separated piece of the text
    double start = 0;   // seconds from the start of the recording
    double end = 0;
    // 0..1: how well the sound there fits the word. A word the recording
    // does not say, or says over another word, scores low.
    double confidence = 1;
};

class Aligner {
public:
    // Below this a word's place is doubtful and worth a listen.
    static constexpr double DOUBTFUL = 0.5;

    // Any rate, mono or stereo. False with the reason: the model or a word
    // is missing, or the recording cannot be followed through the text.
    static bool Align(const DecodedAudio& pcm, std::string_view text, const Lexicon& lexicon,
                      std::vector<AlignedWord>& out, std::string& error);

    // The ways one piece of a text may be said, each as the recogniser's
    // words: "Ding-a-ling!" is ding a ling; "22" twenty two; "1990" nineteen
    // ninety or one thousand nine hundred (and) ninety. None for a piece
    // with nothing to say ("—").
    static std::vector<std::vector<std::string>> Readings(std::string_view piece);

    // The words as the labels of an audio editor's label track.
    static std::vector<Label> AsLabels(const std::vector<AlignedWord>& words);

    // The recording mixed to mono at `rate` (resampled when it has another).
    static bool Mono(const DecodedAudio& pcm, int rate, std::vector<float>& out, std::string& error);

    // Reads a recording: WAV, FLAC or Ogg Vorbis.
    static bool Read(const std::string& path, DecodedAudio& pcm, std::string& error);
};

} // namespace pb::narrate
