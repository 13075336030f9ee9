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
//     if (Aligner::Align(pcm, "It was bedtime.", lexicon, words, error)) ...
//
// The book's lexicon gives the words the recogniser's dictionary lacks.
struct AlignedWord {
    std::string text;   // the space-separated piece of the text
    double start = 0;   // seconds from the start of the recording
    double end = 0;
};

class Aligner {
public:
    // Any rate, mono or stereo. False with the reason: the model or a word
    // is missing, or the recording cannot be followed through the text.
    static bool Align(const DecodedAudio& pcm, std::string_view text, const Lexicon& lexicon,
                      std::vector<AlignedWord>& out, std::string& error);

    // The recogniser's words for one piece of a text ("Ding-a-ling!": ding a ling).
    static std::vector<std::string> WordsOf(std::string_view piece);

    // Reads a recording: WAV, FLAC or Ogg Vorbis.
    static bool Read(const std::string& path, DecodedAudio& pcm, std::string& error);
};

} // namespace pb::narrate
