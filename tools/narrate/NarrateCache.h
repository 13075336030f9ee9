#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pb::narrate {

// What the last run made, kept in the build folder: for each clip the key it
// was made from (tool, synthesiser, voice and text) and its word start times,
// and every file written into the built book, so that a clip is only made
// again when its key changes and files nothing makes any more are removed.
class NarrateCache {
public:
    struct Entry {
        std::string key;
        std::vector<double> times;
    };

    // A missing or damaged manifest reads as empty: it costs a new synthesis,
    // never the build.
    void Load(const std::filesystem::path& p);
    bool Save(const std::filesystem::path& p, std::string& error) const;

    const Entry* Find(const std::string& clip) const;
    void Put(const std::string& clip, Entry e) { m_Clips[clip] = std::move(e); }

    // Files of the built book, relative to it.
    const std::vector<std::string>& Files() const { return m_Files; }
    void SetFiles(std::vector<std::string> files) { m_Files = std::move(files); }

private:
    std::map<std::string, Entry> m_Clips;
    std::vector<std::string> m_Files;
};

} // namespace pb::narrate
