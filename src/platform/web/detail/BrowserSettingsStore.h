#pragma once
// Internal implementation header: the engine's own; book code does not include it.
//
// What the book remembers, kept in the browser's local storage for the
// page's own origin, under a key for each book, as the same text the desktop
// keeps in the book's settings file:
//
//     UserSettings::Open(MakeBrowserSettingsStore("picturebook/" + UserSettings::DocumentName(title, "book")),
//                        false, false);
#include "platform/app/SettingsStore.h"
#include <memory>
#include <string>

namespace pb {

std::unique_ptr<SettingsStore> MakeBrowserSettingsStore(std::string key);

} // namespace pb
