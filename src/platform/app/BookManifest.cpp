#include "BookManifest.h"
#include "WebAddress.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/detail/JsonReader.h"
#include <nlohmann/json.hpp>

namespace pb {
namespace {
BookManifest& manifest() {
    static BookManifest m;
    return m;
}
} // namespace

bool BookManifest::Load(std::string& error) {
    std::vector<uint8_t> bytes;
    if (!Assets::ReadFile("book.json", bytes, error)) return false;
    return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

bool BookManifest::Parse(std::string_view text, std::string& error) {
    nlohmann::json j;
    ContentErrors errors;
    if (!JsonReader::Parse(text, "book.json", j, errors)) {
        error = errors.List().front().ToString();
        return false;
    }
    if (!j.is_object()) {
        error = "book.json: expected a JSON object";
        return false;
    }
    BookManifest m;
    if (j.contains("title") && j["title"].is_string()) m.title = j["title"];
    if (j.contains("startScene")) {
        if (!j["startScene"].is_string()) {
            error = "book.json: /startScene: expected a string";
            return false;
        }
        m.startScene = j["startScene"];
    }
    if (j.contains("settings") && j["settings"].is_object())
        for (auto it = j["settings"].begin(); it != j["settings"].end(); ++it)
            if (it.value().is_string()) m.settings[it.key()] = it.value().get<std::string>();
    // The links are outside input that the system's opener acts on: only an
    // ordinary web page is kept.
    for (const char* key : LINK_SETTINGS) {
        const std::string place = std::string("/settings/") + key;
        if (!j.contains("settings") || !j["settings"].is_object() || !j["settings"].contains(key)) continue;
        const nlohmann::json& v = j["settings"][key];
        std::string why;
        if (!v.is_string()) m.problems.Add("book.json", place, "expected a web address (a string)");
        else if (!WebAddress::IsOpenable(v.get<std::string>(), why))
            m.problems.Add("book.json", place, "not a web page a book may open: " + why);
        else continue;
        m.settings.erase(key);
    }
    manifest() = std::move(m);
    return true;
}

const BookManifest& BookManifest::Get() { return manifest(); }

std::string BookManifest::Link(const std::string& key) {
    for (const char* link : LINK_SETTINGS)
        if (key == link) return Setting(key);
    return {};
}

std::string BookManifest::Setting(const std::string& key) {
    auto it = manifest().settings.find(key);
    return it == manifest().settings.end() ? std::string() : it->second;
}

} // namespace pb
