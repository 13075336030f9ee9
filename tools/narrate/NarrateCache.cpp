/*
 * Keeps the clips and the written files of a run as a JSON manifest with a "clips" object and a
 * "files" array. Load replaces what is in memory and takes over only the parts with the expected
 * shape; Save writes both back, and Find answers from memory alone.
 */
#include "NarrateCache.h"
#include "BookFiles.h"

#include <nlohmann/json.hpp>

namespace pb::narrate {

using json = nlohmann::json;

void NarrateCache::Load(const std::filesystem::path& p) {
    m_Clips.clear();
    m_Files.clear();
    std::string text, error;
    if (!BookFiles::Read(p, text, error)) return;
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so leaves the cache empty.
    const json doc = json::parse(text, nullptr, false);
    if (!doc.is_object()) return;
    if (auto clips = doc.find("clips"); clips != doc.end() && clips->is_object()) {
        for (auto it = clips->begin(); it != clips->end(); ++it) {
            const json& c = it.value();
            if (!c.is_object() || !c.contains("key") || !c["key"].is_string() || !c.contains("times") ||
                !c["times"].is_array())
                continue;
            Entry e;
            e.key = c["key"].get<std::string>();
            // One time that is not a number drops the whole clip, as a shorter list would no
            // longer match its words.
            bool ok = true;
            for (const json& t : c["times"]) {
                if (!t.is_number()) ok = false;
                else e.times.push_back(t.get<double>());
            }
            if (ok) m_Clips[it.key()] = std::move(e);
        }
    }
    if (auto files = doc.find("files"); files != doc.end() && files->is_array())
        for (const json& f : *files)
            if (f.is_string()) m_Files.push_back(f.get<std::string>());
}

bool NarrateCache::Save(const std::filesystem::path& p, std::string& error) const {
    json doc;
    doc["clips"] = json::object();
    for (const auto& [clip, e] : m_Clips) doc["clips"][clip] = {{"key", e.key}, {"times", e.times}};
    doc["files"] = m_Files;
    bool changed = false;
    return BookFiles::WriteIfChanged(p, doc.dump(1) + "\n", changed, error);
}

// The pointer is into the map: a later Put for the same clip changes what it shows, and Load ends
// it.
const NarrateCache::Entry* NarrateCache::Find(const std::string& clip) const {
    auto it = m_Clips.find(clip);
    return it == m_Clips.end() ? nullptr : &it->second;
}

} // namespace pb::narrate
