#pragma once
#include <map>
#include <string>
#include <string_view>

namespace pb {

// book.json at the root of a content folder: the start-up scene and the
// book's settings (such as the web addresses of the credits page).
struct BookManifest {
    std::string title;
    std::string startScene = "Startup";
    std::map<std::string, std::string> settings;

    // book.json of the content root; Parse takes its text. Either keeps the
    // manifest before them on failure.
    static bool Load(std::string& error);
    static bool Parse(std::string_view text, std::string& error);
    static const BookManifest& Get();
    static std::string Setting(const std::string& key);
};

} // namespace pb
