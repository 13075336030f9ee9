/*
 * Turns what the book remembers into JSON text and back. ToText writes the settings, and the
 * position only if there is one. FromText starts from a default SavedReading and overwrites a
 * value only once it has been checked, adding a problem with its JSON place for what it turns
 * down. The small readers share one contract: false, null or nullopt means the problem is already
 * in the list, so callers add none of their own.
 */
#include "book/SavedReading.h"
#include "narration/ReadingSpeed.h"
#include "platform/data/ContentErrors.h"
#include "platform/data/detail/JsonReader.h"
#include "scenes/PageList.h"
#include <algorithm>
#include <nlohmann/json.hpp>

namespace pb {

namespace {

using json = nlohmann::json;
using PID = TheBook::PAGE_ID;
using MAP = TheBook::MAP_LOCATIONS;

template <class E> const char* NameOf(E e) { return EnumNameOr(e, ""); }

// One named value of an enumeration from 0 to below `end` (its count, which
// names no value; for pages, the book's page count); false, with the problem
// added, otherwise.
template <class E>
bool ReadName(const json& j, int end, const std::string& file, const std::string& place, E& out,
              ContentErrors& problems) {
    int v = 0;
    if (!j.is_string()) {
        problems.Add(file, place, "expected a name");
    } else if (!PbEnumTable(static_cast<E*>(nullptr)).FromName(j.get<std::string>(), v) || v < 0 || v >= end) {
        problems.Add(file, place, "unknown name \"" + j.get<std::string>() + "\"");
    } else {
        // Written only once the name is known and in range, so on false the caller's default
        // stands.
        out = static_cast<E>(v);
        return true;
    }
    return false;
}

bool ReadBool(const json& j, const std::string& file, const std::string& place, bool& out, ContentErrors& problems) {
    if (!j.is_boolean()) {
        problems.Add(file, place, "expected true or false");
        return false;
    }
    out = j.get<bool>();
    return true;
}

// The member, or null with the problem added.
const json* Member(const json& j, const char* key, const std::string& file, const std::string& place,
                   ContentErrors& problems) {
    // The pointer leads into `j` and holds only as long as that document does.
    auto it = j.find(key);
    if (it != j.end()) return &*it;
    problems.Add(file, place, std::string("no \"") + key + "\"");
    return nullptr;
}

std::optional<SavedReading::Position> ReadPosition(const json& j, const std::string& file, ContentErrors& problems) {
    const std::string at = "/position";
    if (!j.is_object()) {
        problems.Add(file, at, "expected an object");
        return std::nullopt;
    }
    // Filled step by step but handed out only at the end: the first bad member returns nullopt, so
    // a half-read position never reaches the book.
    SavedReading::Position p;
    const json* page = Member(j, "page", file, at, problems);
    if (!page || !ReadName(*page, PageList::Count(), file, at + "/page", p.page, problems)) return std::nullopt;
    if (!SavedReading::IsPlaceToGoOnFrom(p.page)) {
        problems.Add(file, at + "/page", std::string("\"") + NameOf(p.page) + "\" is not a page to go on from");
        return std::nullopt;
    }
    const json* mode = Member(j, "mode", file, at, problems);
    if (!mode || !ReadName(*mode, static_cast<int>(TheBook::BOOK_MODE::NUM_MODES), file, at + "/mode", p.mode, problems))
        return std::nullopt;
    const json* visited = Member(j, "visited", file, at, problems);
    if (!visited) return std::nullopt;
    if (!visited->is_object()) {
        problems.Add(file, at + "/visited", "expected an object");
        return std::nullopt;
    }
    // The place's enum value is its index in `visited`, so FARM, FLORIST and SHOP must stay within
    // 0 to 2. All three are required; a place left out voids the position.
    for (MAP m : {MAP::FARM, MAP::FLORIST, MAP::SHOP}) {
        const json* v = Member(*visited, NameOf(m), file, at + "/visited", problems);
        if (!v || !ReadBool(*v, file, at + "/visited/" + NameOf(m), p.visited[static_cast<size_t>(m)], problems))
            return std::nullopt;
    }
    const json* hero = Member(j, "heroOnMap", file, at, problems);
    if (!hero ||
        !ReadName(*hero, static_cast<int>(TheBook::TOBBIN_LOCATION_ON_MAP::MAX), file, at + "/heroOnMap", p.heroOnMap,
                  problems))
        return std::nullopt;
    return p;
}

} // namespace

bool SavedReading::IsPlaceToGoOnFrom(TheBook::PAGE_ID page) {
    // Both ends are excluded. With 20 pages in the list and the title at 0, pages 1 to 18 pass;
    // 19, the last, does not.
    const int i = static_cast<int>(page);
    return i > static_cast<int>(PID::TITLE) && i < PageList::Count() - 1;
}

// In the order a person reads it, for whoever opens the file.
std::string SavedReading::ToText() const {
    // An ordered_json keeps members in the order they are added; plain json would sort them by
    // key.
    nlohmann::ordered_json j;
    j["version"] = VERSION;
    j["words"] = wantText;
    j["voice"] = wantVoice;
    j["readingSpeed"] = readingSpeed;
    j["textSize"] = NameOf(textSize);
    if (position) {
        const Position& p = *position;
        nlohmann::ordered_json visited;
        for (MAP m : {MAP::FARM, MAP::FLORIST, MAP::SHOP}) visited[NameOf(m)] = p.visited[static_cast<size_t>(m)];
        j["position"] = {{"page", NameOf(p.page)},
                         {"mode", NameOf(p.mode)},
                         {"visited", std::move(visited)},
                         {"heroOnMap", NameOf(p.heroOnMap)}};
    }
    return j.dump(2) + "\n";
}

SavedReading SavedReading::FromText(std::string_view text, const std::string& file, ContentErrors& problems) {
    SavedReading r;
    json root;
    if (!JsonReader::Parse(text, file, root, problems)) return r;
    if (!root.is_object()) {
        problems.Add(file, "", "expected an object");
        return r;
    }
    auto version = root.find("version");
    // Any other version, or none, gives all defaults, since the members below are read by this
    // version's meaning.
    if (version == root.end() || !version->is_number_integer() || version->get<int>() != VERSION) {
        problems.Add(file, "/version", "expected " + std::to_string(VERSION));
        return r;
    }
    // Unlike a position's members, a setting that is absent is no problem: it keeps its default
    // and nothing is added.
    if (auto w = root.find("words"); w != root.end()) ReadBool(*w, file, "/words", r.wantText, problems);
    if (auto v = root.find("voice"); v != root.end()) ReadBool(*v, file, "/voice", r.wantVoice, problems);
    if (auto s = root.find("readingSpeed"); s != root.end()) {
        const auto& choices = ReadingSpeed::CHOICES;
        // The message spells the choices out, so it has to change along with
        // ReadingSpeed::CHOICES.
        if (s->is_number_integer() && std::find(choices.begin(), choices.end(), s->get<int>()) != choices.end())
            r.readingSpeed = s->get<int>();
        else
            problems.Add(file, "/readingSpeed", "expected 100, 85 or 70");
    }
    if (auto s = root.find("textSize"); s != root.end())
        ReadName(*s, static_cast<int>(TextBoxLayout::TEXT_SIZE::LARGE) + 1, file, "/textSize", r.textSize, problems);
    // An explicit null counts as no position, just like an absent one, without a problem.
    if (auto p = root.find("position"); p != root.end() && !p->is_null()) r.position = ReadPosition(*p, file, problems);
    return r;
}

} // namespace pb
