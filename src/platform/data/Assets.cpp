/*
 * Finds, loads and caches content files below one root folder. A path passes ResolvePath, is read
 * by ReadFile, then goes through the decode and finalize functions registered for its type, and
 * the result is cached by type and path. Load does this in one call; Prefetch hands the decoding
 * to the Worker and finalizes afterwards. Types must be registered before either is used. Releases
 * are only requested by UnloadUnusedAssets and carried out by ProcessPendingReleases.
 */
#include "Assets.h"
#include "NearestName.h"
#include "platform/core/Worker.h"
#include <fstream>
#include <map>
#include <set>
#include <utility>

namespace pb {
namespace fs = std::filesystem;
namespace {
struct State {
    fs::path root = ".";
    std::vector<AssetTypeInfo> types;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>> cache;
    std::vector<AsyncOperation> pendingReleases;
    // Paths that count as existing although no file may be there yet; Exists, Verify and the name
    // suggestions consult them.
    std::set<std::string> planned;
};
// Built on first use, so a type registered during static initialisation elsewhere finds the state
// ready.
State& st() {
    static State s;
    return s;
}
} // namespace

void Assets::SetRoot(fs::path root) {
    st().root = std::move(root);
    // Planned paths are relative to the old root, so SetPlannedFiles has to follow SetRoot. The
    // cache is kept.
    st().planned.clear();
}

void Assets::SetPlannedFiles(std::set<std::string> paths) { st().planned = std::move(paths); }
bool Assets::IsPlanned(std::string_view rel) { return st().planned.count(std::string(rel)) != 0; }

std::string Assets::NearestExisting(std::string_view rel) {
    fs::path full;
    std::string err;
    if (!ResolvePath(rel, full, err)) return "";
    // Names in the same folder, compared without the folder, so that a long
    // folder does not make a far name look near.
    const fs::path folder = fs::path(rel).parent_path();
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a folder that does not exist gives an empty loop instead of an
    // exception, and planned names can still match.
    for (auto& e : fs::directory_iterator(full.parent_path(), ec))
        if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
    for (auto& p : st().planned)
        if (fs::path(p).parent_path() == folder) names.push_back(fs::path(p).filename().string());
    const std::string nearest = NearestName(fs::path(rel).filename().string(), names);
    return nearest.empty() ? "" : (folder / nearest).generic_string();
}

const fs::path& Assets::Root() { return st().root; }

// Turns a content path into a file path, or refuses it with a message; the file need not exist.
// Backslashes and colons are refused on every platform, which keeps out drive letters.
bool Assets::ResolvePath(std::string_view rel, fs::path& out, std::string& error) {
    if (rel.empty()) {
        error = "empty asset path";
        return false;
    }
    if (rel.front() == '/' || rel.front() == '\\' || rel.find(':') != std::string_view::npos ||
        rel.find('\\') != std::string_view::npos) {
        error = "asset path \"" + std::string(rel) + "\" is not relative to the content root";
        return false;
    }
    fs::path p(rel);
    for (auto& part : p)
        if (part == "..") {
            error = "asset path \"" + std::string(rel) + "\" leaves the content root";
            return false;
        }
    fs::path full = st().root / p.lexically_normal();
    // A link inside the folder may still point out of it.
    std::error_code ec;
    fs::path canonRoot = fs::weakly_canonical(st().root, ec);
    fs::path canonFull = fs::weakly_canonical(full, ec);
    if (!ec) {
        // With root /book, a link leading to /other/x.png gives "../other/x.png", whose first part
        // shows that it left the folder. An empty result means that no relative path exists.
        auto r = canonFull.lexically_relative(canonRoot);
        if (r.empty() || *r.begin() == "..") {
            error = "asset path \"" + std::string(rel) + "\" leaves the content root";
            return false;
        }
    }
    out = full;
    return true;
}

bool Assets::ReadFile(std::string_view rel, std::vector<uint8_t>& out, std::string& error) {
    fs::path full;
    if (!ResolvePath(rel, full, error)) return false;
    std::ifstream f(full, std::ios::binary);
    if (!f) {
        error = "missing file \"" + std::string(rel) + "\"" + DidYouMean(NearestExisting(rel));
        return false;
    }
    f.seekg(0, std::ios::end);
    std::streamoff n = f.tellg();
    f.seekg(0, std::ios::beg);
    // An empty file succeeds with no bytes. If the size cannot be told, the stream has already
    // failed and the test below reports it.
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (n > 0) f.read(reinterpret_cast<char*>(out.data()), n);
    if (!f) {
        error = "cannot read \"" + std::string(rel) + "\"";
        return false;
    }
    return true;
}

bool Assets::Exists(std::string_view rel) {
    fs::path full;
    std::string err;
    std::error_code ec;
    return ResolvePath(rel, full, err) && (fs::is_regular_file(full, ec) || IsPlanned(rel));
}

// A second registration for the same type replaces the first in place.
void Assets::RegisterType(AssetTypeInfo info) {
    for (auto& t : st().types)
        if (t.type == info.type) {
            t = std::move(info);
            return;
        }
    st().types.push_back(std::move(info));
}

// The pointer leads into the vector, so registering a new type may invalidate it. Prefetch holds
// such pointers until its work is done.
const AssetTypeInfo* Assets::FindType(std::type_index t) {
    for (auto& e : st().types)
        if (e.type == t) return &e;
    return nullptr;
}

// The path is compared as text, without normalising, and the same path under two types gives two
// entries.
std::shared_ptr<Asset> Assets::FindCached(std::type_index type, std::string_view rel) {
    auto it = st().cache.find({type, std::string(rel)});
    return it == st().cache.end() ? nullptr : it->second;
}

void Assets::Insert(std::type_index type, std::string rel, std::shared_ptr<Asset> a) {
    // The path has to be copied into the asset before the next statement moves it into the key.
    if (a) a->SetPath(rel);
    st().cache[{type, std::move(rel)}] = std::move(a);
}

// Returns the cached asset or reads, decodes and finalizes it on the calling thread. Null means
// failure, with the reason in error. Failures are not cached, so the next call tries the file
// again.
std::shared_ptr<Asset> Assets::Load(std::type_index type, std::string_view rel, std::string& error) {
    if (auto c = FindCached(type, rel)) return c;
    const AssetTypeInfo* info = FindType(type);
    if (!info) {
        error = "no loader for this kind of asset";
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    if (!ReadFile(rel, bytes, error)) return nullptr;
    std::string path(rel);
    std::unique_ptr<DecodedAsset> d = info->decode(std::move(bytes), path, error);
    if (!d) {
        if (error.empty()) error = "cannot decode \"" + path + "\"";
        return nullptr;
    }
    std::shared_ptr<Asset> a = info->finalize(std::move(d), path, error);
    if (!a) return nullptr;
    Insert(type, path, a);
    return a;
}

// Tests that an asset could be loaded without finalizing or caching it. For a planned file only
// the path is checked, as there may be nothing to read yet.
bool Assets::Verify(std::type_index type, std::string_view rel, std::string& error) {
    fs::path full;
    if (IsPlanned(rel)) return ResolvePath(rel, full, error);
    std::vector<uint8_t> bytes;
    if (!ReadFile(rel, bytes, error)) return false;
    const AssetTypeInfo* info = FindType(type);
    if (!info) return true; // nothing to decode with: existence is all we can tell
    std::string path(rel);
    if (!info->decode(std::move(bytes), path, error)) {
        if (error.empty()) error = "cannot decode \"" + path + "\"";
        return false;
    }
    return true;
}

void Assets::Prefetch(std::vector<AssetKey> keys, std::function<void()> done) {
    struct Item {
        AssetKey key;
        const AssetTypeInfo* info;
        std::unique_ptr<DecodedAsset> decoded;
    };
    // Shared by both callables below: the first fills in the decoded data, the second uses it up.
    auto items = std::make_shared<std::vector<Item>>();
    for (auto& k : keys) {
        const AssetTypeInfo* info = FindType(k.type);
        // Unknown types and cached assets need no work; a key given twice is decoded once.
        if (!info || FindCached(k.type, k.path)) continue;
        bool dup = false;
        for (auto& it : *items) dup = dup || it.key == k;
        if (!dup) items->push_back({std::move(k), info, nullptr});
    }
    if (items->empty()) {
        // With nothing to load, done runs before Prefetch returns, so the caller must be ready for
        // it by then.
        if (done) done();
        return;
    }
    Worker::Submit(
        [items] {
            for (auto& it : *items) {
                std::vector<uint8_t> bytes;
                std::string err;
                // The error is dropped here: a failed item just stays out of the cache, and a
                // later Load meets the fault again and reports it. ReadFile uses the root and, for
                // a missing file, the planned names, so neither may change while this runs.
                if (ReadFile(it.key.path, bytes, err)) it.decoded = it.info->decode(std::move(bytes), it.key.path, err);
            }
        },
        [items, done = std::move(done)] {
            for (auto& it : *items) {
                // A Load may have cached the same asset in the meantime. That copy stays, so that
                // its holders and later users share one object.
                if (!it.decoded || FindCached(it.key.type, it.key.path)) continue;
                std::string err;
                if (auto a = it.info->finalize(std::move(it.decoded), it.key.path, err)) Insert(it.key.type, it.key.path, a);
            }
            // Called even if some or all items failed; it means finished, not loaded.
            if (done) done();
        });
}

AsyncOperation Assets::UnloadUnusedAssets() {
    AsyncOperation op = AsyncOperation::Make();
    // Nothing is freed yet, so the caller can go on using cached assets until
    // ProcessPendingReleases runs.
    st().pendingReleases.push_back(op);
    return op;
}

void Assets::ProcessPendingReleases() {
    if (st().pendingReleases.empty()) return;
    auto& cache = st().cache;
    // Sprites hold textures: repeat until nothing more is freed.
    for (bool freed = true; freed;) {
        freed = false;
        for (auto it = cache.begin(); it != cache.end();) {
            // A count of 1 means that only the cache holds the asset. If a texture comes before
            // the one sprite using it, the first pass sees 2 for the texture and frees the sprite,
            // the second frees the texture, and a third finds nothing and ends the loop.
            if (it->second.use_count() <= 1) {
                it = cache.erase(it);
                freed = true;
            } else {
                ++it;
            }
        }
    }
    // One sweep answers all the requests queued so far.
    for (auto& op : st().pendingReleases) op.Complete();
    st().pendingReleases.clear();
}

size_t Assets::CachedCount() { return st().cache.size(); }
// Assets still held elsewhere live on through their shared pointers. Queued releases are dropped
// without being completed; root, types and planned names stay.
void Assets::Clear() {
    st().cache.clear();
    st().pendingReleases.clear();
}

} // namespace pb
