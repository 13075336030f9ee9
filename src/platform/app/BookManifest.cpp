/*
 * Reads book.json into a single shared manifest and passes the remaining registered top-level keys
 * to the readers other layers add. Both Load overloads lead to Parse, which goes back to the
 * defaults, fills a separate manifest, reports problems by JSON pointer and publishes the result
 * before the section readers run. Readers stay registered across resets and reloads, so each is
 * added once, ahead of the load it should take part in.
 */
#include "BookManifest.h"
#include "platform/core/Debug.h"
#include "platform/data/NearestName.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/detail/FieldTraits.h"
#include "platform/data/detail/JsonReader.h"
#include <nlohmann/json.hpp>
#include <algorithm>
#include <filesystem>
#include <vector>

namespace pb {
namespace {

constexpr const char* FILE_NAME = "book.json";

BookManifest& manifest() {
    static BookManifest m;
    return m;
}

// Built on first use, so AddSection works even from a static initialiser in another source file.
std::map<std::string, BookManifest::Section>& sections() {
    static std::map<std::string, BookManifest::Section> s;
    return s;
}

// An absent key or a value of the wrong type leaves `out` as it was: without a usable "startScene"
// the manifest keeps "Startup".
void ReadString(const json& j, const char* key, std::string& out, ContentErrors& errors) {
    if (!j.contains(key)) return;
    if (j[key].is_string()) out = j[key].get<std::string>();
    else errors.Add(FILE_NAME, std::string("/") + key, "expected a string, found " + JsonTypeName(j[key]));
}

} // namespace

void BookManifest::AddSection(std::string key, Section read) { sections()[std::move(key)] = std::move(read); }

void BookManifest::Reset() {
    manifest() = BookManifest{};
    ContentErrors none;
    for (auto& [key, read] : sections()) read(nullptr, "/" + key, none);
}

bool BookManifest::Load(ContentErrors& errors) {
    std::vector<uint8_t> bytes;
    std::string err;
    if (!Assets::ReadFile(FILE_NAME, bytes, err)) {
        // Parse, which resets too, is not reached on this path; without this the previous book's
        // manifest would stay.
        Reset();
        std::error_code ec;
        errors.Add(FILE_NAME, "", std::filesystem::exists(Assets::Root() / FILE_NAME, ec)
                                      ? err
                                      : "not found: a book's folder holds its book.json and scenes/");
        return false;
    }
    return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), errors);
}

bool BookManifest::Parse(std::string_view text, ContentErrors& errors) {
    Reset();
    json j;
    if (!JsonReader::Parse(text, FILE_NAME, j, errors)) return false;
    if (!j.is_object()) {
        errors.Add(FILE_NAME, "", "expected a JSON object, found " + JsonTypeName(j));
        return false;
    }
    BookManifest m;
    ReadString(j, "title", m.title, errors);
    ReadString(j, "startScene", m.startScene, errors);
    if (j.contains("settings")) {
        if (!j["settings"].is_object()) errors.Add(FILE_NAME, "/settings", "expected an object, found " + JsonTypeName(j["settings"]));
        else
            for (auto it = j["settings"].begin(); it != j["settings"].end(); ++it) {
                if (it.value().is_string()) m.settings[it.key()] = it.value().get<std::string>();
                else errors.Add(FILE_NAME, "/settings/" + it.key(), "expected a string, found " + JsonTypeName(it.value()));
            }
    }
    // "narration" is the narration tool's (the book's voice), read by it alone.
    std::vector<std::string> known{"title", "startScene", "settings", "comment", "narration"};
    // A section's key counts as known only once its reader is registered: "pages" without one is
    // reported as unknown.
    for (auto& [key, read] : sections()) known.push_back(key);
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(known.begin(), known.end(), it.key()) == known.end())
            errors.Add(FILE_NAME, "/" + it.key(), "unknown key \"" + it.key() + "\"" + DidYouMean(NearestName(it.key(), known)));
    // Published before the readers run, so that one calling Get() or Setting() sees this book's
    // values.
    manifest() = std::move(m);
    // `j` dies when Parse returns, so a reader must copy what it keeps and not hold the pointer.
    for (auto& [key, read] : sections()) read(j.contains(key) ? &j[key] : nullptr, "/" + key, errors);
    return true;
}

bool BookManifest::Load(std::string& error) {
    ContentErrors errors;
    const bool ok = Load(errors);
    for (size_t i = 0; i < errors.Size(); ++i) {
        // After a failed load with three problems, one goes to `error` and two to the log; after a
        // successful one all are logged and `error` is untouched.
        if (!ok && i == 0) error = errors.List()[i].ToString();
        else Debug::LogError(errors.List()[i].ToString());
    }
    return ok;
}

const BookManifest& BookManifest::Get() { return manifest(); }

std::string BookManifest::Setting(const std::string& key) {
    // A lookup with [] would add an empty entry for each missing key. Callers cannot tell a
    // missing setting from an empty one.
    auto it = manifest().settings.find(key);
    return it == manifest().settings.end() ? std::string() : it->second;
}

} // namespace pb
