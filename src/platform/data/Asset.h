#pragma once
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace pb {

// Base of loaded content: textures, sprites, clips, fonts. Shared between the
// scenes that use it; the cache keeps one copy per path and type.
class Asset {
public:
    virtual ~Asset() = default;
    const std::string& Path() const { return m_Path; }
    void SetPath(std::string p) { m_Path = std::move(p); }
    // Made before its content was decoded (see Assets::Prefetch), and the
    // content has not come yet.
    virtual bool IsPending() const { return false; }
    // Gives back content it can read again from its file when it has not
    // been used since the asset release numbered `round` (see
    // Assets::ReleaseRound); it is pending again until it is next used.
    virtual void ReleaseIfUnusedSince(unsigned round) { (void)round; }

private:
    std::string m_Path;
};

// What a decoder produces on the worker thread, handed to the main thread.
struct DecodedAsset {
    virtual ~DecodedAsset() = default;
};

struct AssetKey {
    std::type_index type = typeid(void);
    std::string path;
    bool operator==(const AssetKey&) const = default;
};

// Gathers the assets a scene file names, so that they can be decoded before
// the scene's objects are made.
class AssetCollector {
public:
    void Add(std::type_index type, std::string path) {
        AssetKey k{type, std::move(path)};
        for (auto& e : m_Keys)
            if (e == k) return;
        m_Keys.push_back(std::move(k));
    }
    const std::vector<AssetKey>& Keys() const { return m_Keys; }

private:
    std::vector<AssetKey> m_Keys;
};

} // namespace pb
