#pragma once
#include <map>
#include <string>

namespace pb {

// book.json at the root of a content folder: the start-up scene and the
// book's settings (such as the web addresses of the credits page).
struct BookManifest {
    std::string title;
    std::string startScene = "Startup";
    std::map<std::string, std::string> settings;

    static bool Load(std::string& error);
    static const BookManifest& Get();
    static std::string Setting(const std::string& key);
};

} // namespace pb
