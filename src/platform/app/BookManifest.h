#pragma once
// book.json at the root of a content folder: the book's title, its start-up
// scene, its settings (such as the web addresses of the credits page) and
// the sections other layers read (the book's page list).
//
//   BookManifest::AddSection("pages", [](const nlohmann::json* v, const std::string& at, ContentErrors& e) {...});
//   ContentErrors problems;
//   if (BookManifest::Load(problems)) start(BookManifest::Get().startScene);
#include "platform/data/ContentErrors.h"
#include <nlohmann/json_fwd.hpp>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace pb {

struct BookManifest {
    std::string title;
    std::string startScene = "Startup";
    std::map<std::string, std::string> settings;

    // Reads one key of book.json: given its value, or nullptr when the file
    // has no such key (and when the manifest is reset), and the key's JSON
    // pointer for messages.
    using Section = std::function<void(const nlohmann::json* value, const std::string& pointer, ContentErrors& errors)>;
    static void AddSection(std::string key, Section read);

    // False when book.json cannot be read or is not a JSON object; a problem
    // inside it is reported and the rest is still read.
    static bool Load(ContentErrors& errors);
    // The same from the text of a book.json.
    static bool Parse(std::string_view text, ContentErrors& errors);
    // As above; the first problem in `error`, the others to the error log.
    static bool Load(std::string& error);
    // No book: the defaults, and every section told that its key is absent.
    static void Reset();
    static const BookManifest& Get();
    static std::string Setting(const std::string& key);
};

} // namespace pb
