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
#include "platform/app/SettingsStore.h"
#include <memory>
#include <string>
#include <string_view>

namespace pb {

class UserSettings {
public:
    static bool IsEnabled();
    static bool Load(std::string& text);
    static void Save(std::string text);
    // Waits until what was handed to Save has been written, or has failed.
    static void Flush();
    // Settings problems are told once a run, as one warning: the first
    // problem, ending with what the app does about it.
    static void Warn(std::string_view text);
    static std::string Where();

    // Engine side. bIgnoreSaved: Load finds nothing, Save writes as usual.
    static void Open(std::unique_ptr<SettingsStore> store, bool bIgnoreSaved, bool bThreaded);
    static void Close();
};

} // namespace pb
