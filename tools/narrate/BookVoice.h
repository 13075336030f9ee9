#pragma once
#include "Lexicon.h"
#include "Synthesiser.h"
#include "platform/data/ContentErrors.h"

#include <filesystem>

namespace pb::narrate {

// The voice a book is narrated with and its own pronunciations, from its
// sources: the "narration" section of book.json and narration/lexicon.txt.
//
//     "narration": {"synthesiser": "festival", "voice": "cmu_us_slt_arctic_hts", "rate": 130}
//
// Every field may be left out (the defaults of VoiceSettings), and so may the
// section and the lexicon.
class BookVoice {
public:
    static bool Load(const std::filesystem::path& source, VoiceSettings& voice, Lexicon& lexicon,
                     ContentErrors& errors);
    // The "narration" section of a book.json's text alone.
    static bool ParseSettings(std::string_view bookJson, const std::string& file, VoiceSettings& voice,
                              ContentErrors& errors);
};

} // namespace pb::narrate
