#pragma once
#include "platform/data/ContentErrors.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pb::narrate {

// One place in a scene that names a narration clip, with the words the clip
// speaks. An element's clip gets word start times; a page's whole-page clip
// (its text the page's elements joined in reading order) does not.
struct ClipUse {
    std::string clip;    // as written, e.g. "narration/bed_1.ogg"
    std::string text;
    std::string file;    // the scene file, for messages
    std::string place;   // JSON pointer of the clip field
    bool timed = false;
    // A whole-page clip's passages in reading order, those with words: each
    // element's clip ("" when it has none) and its text. Joined, the texts
    // are `text`.
    struct Part {
        std::string clip;
        std::string text;
    };
    std::vector<Part> parts;
};

// A source scene as the narration tool sees it: its narration elements and
// its pages' whole-page clips, and the scene written back with the word start
// times filled in.
class NarrationScene {
public:
    // Problems name the file and the JSON pointer; false if there was one.
    bool Parse(std::string_view text, const std::string& file, ContentErrors& errors);

    const std::vector<ClipUse>& Clips() const { return m_Clips; }
    bool HasNarration() const { return !m_Clips.empty(); }

    // The scene with m_WordStartTimes of every element set from the times of
    // its clip. Nothing else changes.
    std::string Write(const std::map<std::string, std::vector<double>>& times) const;

    // A page's whole-page text: its elements' texts, in order, between single spaces.
    static std::string JoinTexts(const std::vector<std::string>& texts);

private:
    nlohmann::ordered_json m_Doc;
    std::vector<ClipUse> m_Clips;
    // Where each element's fields are, and the clip whose times they get.
    std::vector<std::pair<nlohmann::ordered_json::json_pointer, std::string>> m_TimedFields;
};

} // namespace pb::narrate
