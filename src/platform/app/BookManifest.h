#pragma once
// book.json at the root of a content folder: the start-up scene and the
// book's settings (such as the web addresses of the credits page).
//
//   std::string error;
//   if (!BookManifest::Load(error)) Fail(error);
//   BookManifest::Get().problems.Report();   // a refused web address, say
//   Application::OpenURL(BookManifest::Link("productSite"));
#include "platform/data/ContentErrors.h"
#include <map>
#include <string>
#include <string_view>

namespace pb {

struct BookManifest {
    // The settings that are web addresses a book may open (the credits links).
    static constexpr const char* LINK_SETTINGS[] = {"productSite", "makerSite"};

    std::string title;
    std::string startScene = "Startup";
    std::map<std::string, std::string> settings;
    // What the book runs on without: a web address refused, named by file and
    // field. Its link is then none.
    ContentErrors problems;

    // False (with the error) only when there is no book to run.
    static bool Load(std::string& error);
    // book.json's text, as Load reads it from the file.
    static bool Parse(std::string_view text, std::string& error);
    static const BookManifest& Get();
    static std::string Setting(const std::string& key);
    // A link setting's web address, if it passed the checks of WebAddress;
    // empty when it was refused, is missing or is no link setting.
    static std::string Link(const std::string& key);
};

} // namespace pb
