/*
 * Fills a book's voice settings and lexicon from its source folder and collects what is wrong with
 * them in a shared error list. Load reads the two optional files and hands the JSON text to
 * ParseSettings and the lexicon text to Lexicon::Parse. Each accepted value goes straight into the
 * caller's settings, so a call that returns false may already have changed some of them.
 */
#include "BookVoice.h"
#include "BookFiles.h"

#include <nlohmann/json.hpp>

namespace pb::narrate {

namespace fs = std::filesystem;
using json = nlohmann::json;

bool BookVoice::ParseSettings(std::string_view text, const std::string& file, VoiceSettings& v, ContentErrors& errors) {
    // With exceptions off, bad syntax gives a discarded value instead of a throw.
    const json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        errors.Add(file, "", "malformed JSON");
        return false;
    }
    auto section = doc.find("narration");
    if (section == doc.end()) return true;
    if (!section->is_object()) {
        errors.Add(file, "/narration", "expected an object such as {\"synthesiser\": \"festival\", \"voice\": "
                                       "\"cmu_us_slt_arctic_hts\", \"rate\": 130}");
        return false;
    }
    // The list may already hold errors from elsewhere, so success means that it did not grow
    // during this call.
    const size_t before = errors.Size();
    struct Int {
        const char* key;
        int* field;
        int low, high;
    };
    // Each row ties a key to the field it sets and its inclusive limits: a rate of 60 or 400 is
    // accepted, 59 or 401 is reported and the field keeps its value.
    const Int ints[] = {{"rate", &v.rate, 60, 400},  {"pitch", &v.pitch, 0, 100},   {"range", &v.range, 0, 100},
                        {"wordGap", &v.wordGap, 0, 100}, {"volume", &v.volume, 0, 200}};
    // A bad entry is reported and skipped, so one run shows the mistakes in the other entries too.
    for (auto it = section->begin(); it != section->end(); ++it) {
        const std::string place = "/narration/" + it.key();
        const json& val = it.value();
        if (it.key() == "synthesiser" || it.key() == "voice") {
            if (!val.is_string() || val.get<std::string>().empty()) {
                errors.Add(file, place, "expected a name");
                continue;
            }
            (it.key() == "voice" ? v.voice : v.synthesiser) = val.get<std::string>();
            continue;
        }
        if (it.key() == "tail") {
            if (!val.is_number() || val.get<double>() < 0 || val.get<double>() > 5) {
                errors.Add(file, place, "expected the seconds of silence after the last word, 0 to 5");
                continue;
            }
            v.tailSeconds = val.get<float>();
            continue;
        }
        const Int* known = nullptr;
        for (const Int& i : ints)
            if (it.key() == i.key) known = &i;
        if (!known) {
            errors.Add(file, place, "unknown setting; the narration takes synthesiser, voice, rate, pitch, range, "
                                    "wordGap, volume and tail");
            continue;
        }
        // The JSON type decides: 130 passes, while 130.0 is a floating-point number and is
        // refused.
        if (!val.is_number_integer() || val.get<int>() < known->low || val.get<int>() > known->high) {
            errors.Add(file, place, "expected a whole number from " + std::to_string(known->low) + " to " +
                                        std::to_string(known->high));
            continue;
        }
        *known->field = val.get<int>();
    }
    // Checked after the loop, so it covers the final value, whether it came from the JSON or was
    // there before.
    if (v.synthesiser != VoiceSettings::FESTIVAL && v.synthesiser != VoiceSettings::ESPEAK)
        errors.Add(file, "/narration/synthesiser", "no synthesiser \"" + v.synthesiser +
                                                       "\": choose \"festival\" or \"espeak-ng\"");
    return errors.Size() == before;
}

bool BookVoice::Load(const fs::path& source, VoiceSettings& voice, Lexicon& lexicon, ContentErrors& errors) {
    const size_t before = errors.Size();
    std::error_code ec;
    const fs::path book = source / "book.json";
    // A missing file is no error and leaves the caller's settings as they were. The lexicon is
    // still read when book.json has errors, so both files are reported on together.
    if (fs::is_regular_file(book, ec)) {
        std::string text, error;
        if (!BookFiles::Read(book, text, error)) errors.Add(book.string(), "", error);
        else ParseSettings(text, book.string(), voice, errors);
    }
    const fs::path lex = source / "narration" / "lexicon.txt";
    if (fs::is_regular_file(lex, ec)) {
        std::string text, error;
        if (!BookFiles::Read(lex, text, error)) errors.Add(lex.string(), "", error);
        else Lexicon::Parse(text, lex.string(), lexicon, errors);
    }
    return errors.Size() == before;
}

} // namespace pb::narrate
