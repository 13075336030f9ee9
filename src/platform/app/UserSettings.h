#pragma once
// What the app remembers between runs, for this run. The engine opens it on
// the store its caller chose, or on none (then nothing is read or written,
// as in scripted runs, which must repeat exactly). The book reads the text
// once when it starts and hands over a new text whenever what it remembers
// has changed:
//
//   std::string text;
//   if (UserSettings::Load(text)) ...   // what was saved, if anything
//   UserSettings::Save(newText);        // returns at once
//
// Writes happen on a thread of their own, never on the frame loop; the newest
// text wins, and closing waits for it. Without threads, and in headless runs
// (whose log must not depend on a thread's timing), Save writes at once.
//
// Each book has a document of its own, named by DocumentName from the book's
// title, so that one book's place and switches never turn up in another.
// Before that, every book shared one document (EARLIER_DOCUMENT): a book
// that has none of its own yet starts from it, and IsLoadedFromEarlier says so.
#include "platform/app/SettingsStore.h"
#include <memory>
#include <string>
#include <string_view>

namespace pb {

class UserSettings {
public:
    static bool IsEnabled();
    static bool Load(std::string& text);
    // Where the text Load found came from, and whether that was the document
    // every book shared before each had its own.
    static const std::string& LoadedFrom();
    static bool IsLoadedFromEarlier();
    static void Save(std::string text);
    // Waits until what was handed to Save has been written, or has failed.
    static void Flush();
    // Settings problems are told once a run, as one warning: the first
    // problem, ending with what the app does about it.
    static void Warn(std::string_view text);
    static std::string Where();

    // A book's own document, safe as a file name and as a storage key (ASCII
    // lower-case letters, digits, '-' and ".json", at most 60 characters): the
    // letters and digits of its title, and a checksum of the whole title, so
    // that titles that differ only in other characters stay apart. A book without a title is
    // named by its folder's name. The title, not the folder's path, so that
    // a book moved to another folder keeps its place.
    static std::string DocumentName(std::string_view title, std::string_view folderName);
    static constexpr const char* EARLIER_DOCUMENT = "settings.json";

    // Engine side. bIgnoreSaved: Load finds nothing, Save writes as usual.
    // earlier: read when `store` has nothing yet, never written.
    static void Open(std::unique_ptr<SettingsStore> store, bool bIgnoreSaved, bool bThreaded,
                     std::unique_ptr<SettingsStore> earlier = nullptr);
    static void Close();
};

} // namespace pb
