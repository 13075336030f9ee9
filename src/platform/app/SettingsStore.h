#pragma once
// Where the app keeps what it remembers between runs: one small text
// document. What the text says is its writer's business; a store only keeps
// it, whole. The desktop keeps it in a file (FileSettingsStore); a browser
// build keeps the same text under a key of its local storage.
//
//   std::string text, error;
//   switch (store.Read(text, error)) {
//   case SettingsStore::ReadResult::Found: ...;    // text is what was written last
//   case SettingsStore::ReadResult::Missing: ...;  // nothing kept yet: a first run
//   case SettingsStore::ReadResult::Failed: ...;   // error says why
//   }
//   store.Write(newText, error);
#include <string>

namespace pb {

class SettingsStore {
public:
    enum class ReadResult { Found, Missing, Failed };
    virtual ~SettingsStore() = default;
    virtual ReadResult Read(std::string& text, std::string& error) = 0;
    // All or nothing: after a failure, a crash or a power cut, a later Read
    // finds either the old text or the new one, never a mixture.
    virtual bool Write(const std::string& text, std::string& error) = 0;
    // For messages: a path, or a storage key.
    virtual std::string Where() const = 0;
};

} // namespace pb
