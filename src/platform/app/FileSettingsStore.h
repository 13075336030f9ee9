#pragma once
// The settings document as a file in a folder of its own:
//
//   FileSettingsStore store(FileSettingsStore::DefaultFolder("picturebook"), "settings.json");
//
// A write goes to a file beside it, is flushed to the disk, and then renamed
// over the old one, so that a crash or a power cut leaves the old file or the
// new one, never half of one. The folder is made on the first write.
#include "platform/app/SettingsStore.h"
#include <filesystem>

namespace pb {

class FileSettingsStore final : public SettingsStore {
public:
    // Larger than any settings this app writes: a bigger file is not ours.
    static constexpr size_t MAX_BYTES = 64 * 1024;

    FileSettingsStore(std::filesystem::path folder, std::string fileName);
    ReadResult Read(std::string& text, std::string& error) override;
    bool Write(const std::string& text, std::string& error) override;
    std::string Where() const override { return m_File.string(); }

    // The user's data folder for the app: $XDG_DATA_HOME/<app>, else
    // ~/.local/share/<app> (the platform's own place where there is no home);
    // empty with `error` when there is none.
    static std::filesystem::path DefaultFolder(const std::string& app, std::string& error);

private:
    std::filesystem::path m_Folder, m_File;
};

} // namespace pb
