#include "platform/data/detail/Assets.h"
#include "platform/core/detail/Heap.h"
#include "platform/core/detail/Worker.h"
#include "platform/data/NearestName.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <atomic>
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
    // Assets whose reading and decoding overran: asked for again, they fail
    // at once rather than wait once more.
    std::map<std::pair<std::type_index, std::string>, std::string> overran;
    std::set<std::string> planned;
    // Described assets whose content is still to be decoded, in the order
    // they were asked for, and whether a batch of them is on the worker.
    std::vector<AssetKey> later;
    bool laterOnWorker = false;
    unsigned generation = 0; // a batch from before Clear finds nothing of its own
    unsigned releaseRound = 0;
};
State& st() {
    static State s;
    return s;
}

std::string Overran(const std::string& path, double seconds) {
    char s[32];
    std::snprintf(s, sizeof s, "%.1f", seconds);
    return "reading and decoding \"" + path + "\" took more than " + s + " s; going on without it";
}

// Safe on any thread.
std::unique_ptr<DecodedAsset> ReadAndDecode(const AssetTypeInfo::Decode& decode, const std::string& path,
                                            std::string& error) {
    std::vector<uint8_t> bytes;
    if (!Assets::ReadFile(path, bytes, error)) return nullptr;
    std::unique_ptr<DecodedAsset> d = decode(std::move(bytes), path, error);
    if (!d && error.empty()) error = "cannot decode \"" + path + "\"";
    return d;
}

// Main thread: a decoded or described asset into the cache, unless one is
// there already. Failures are left for Load to report, with the place that
// names the asset.
// Returns whether it made an asset that waits for its content.
bool Adopt(const AssetKey& key, std::unique_ptr<DecodedAsset> decoded) {
    const AssetTypeInfo* info = Assets::FindType(key.type);
    if (!decoded || !info || Assets::FindCached(key.type, key.path)) return false;
    std::string err;
    auto a = info->finalize(std::move(decoded), key.path, err);
    if (!a) return false;
    Assets::Insert(key.type, key.path, a);
    return a->IsPending();
}

// Main thread: the content of an asset that was described, unless it has had
// to decode it itself meanwhile.
void Complete(const AssetKey& key, std::unique_ptr<DecodedAsset> decoded) {
    const AssetTypeInfo* info = Assets::FindType(key.type);
    std::shared_ptr<Asset> a = Assets::FindCached(key.type, key.path);
    if (decoded && info && info->complete && a && a->IsPending()) info->complete(*a, std::move(decoded));
}

// Main thread: what a batch read, into the cache; content for an asset there
// that waits for it. Returns whether it made an asset only described.
bool AdoptOrComplete(const AssetKey& key, std::unique_ptr<DecodedAsset> decoded, bool described) {
    if (described || !Assets::FindCached(key.type, key.path)) return Adopt(key, std::move(decoded)) && described;
    Complete(key, std::move(decoded));
    return false;
}

// On a thread of its own, so that a decoder that never returns holds up
// only itself.
std::unique_ptr<DecodedAsset> ReadAndDecodeWithin(std::type_index type, const AssetTypeInfo::Decode& decode,
                                                  const std::string& path, std::string& error) {
    struct Job {
        AssetTypeInfo::Decode decode;
        std::string path, error;
        std::unique_ptr<DecodedAsset> decoded;
    };
    auto job = std::make_shared<Job>(Job{decode, path, {}, nullptr});
    if (!Worker::RunWithin([job] { job->decoded = ReadAndDecode(job->decode, job->path, job->error); })) {
        error = Overran(path, Worker::TimeLimit());
        st().overran[{type, path}] = error;
        return nullptr;
    }
    error = job->error;
    return std::move(job->decoded);
}
} // namespace

void Assets::SetRoot(fs::path root) {
    st().root = std::move(root);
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
    for (auto& e : fs::directory_iterator(full.parent_path(), ec))
        if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
    for (auto& p : st().planned)
        if (fs::path(p).parent_path() == folder) names.push_back(fs::path(p).filename().string());
    const std::string nearest = NearestName(fs::path(rel).filename().string(), names);
    return nearest.empty() ? "" : (folder / nearest).generic_string();
}

const fs::path& Assets::Root() { return st().root; }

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
    out.clear();
    fs::path full;
    if (!ResolvePath(rel, full, error)) return false;
    const std::string name = "\"" + std::string(rel) + "\"";
    // Only a regular file is opened: a folder reads as an endless size, and
    // opening a named pipe would wait for a writer.
    std::error_code ec;
    const fs::file_status status = fs::status(full, ec);
    if (status.type() == fs::file_type::not_found) {
        error = "missing file " + name + DidYouMean(NearestExisting(rel));
        return false;
    }
    if (ec) {
        error = "cannot read " + name + ": " + ec.message();
        return false;
    }
    if (fs::is_directory(status)) {
        error = name + " is a folder, not a file";
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = name + " is not a regular file";
        return false;
    }
    const uintmax_t size = fs::file_size(full, ec);
    if (ec) {
        error = "cannot read " + name + ": " + ec.message();
        return false;
    }
    if (size > MAX_FILE_BYTES) {
        error = name + " is " + std::to_string(size) + " bytes, more than the limit of " +
                std::to_string(MAX_FILE_BYTES >> 20) + " MiB for one file";
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(full.c_str(), "rb"), &std::fclose);
    if (!f) {
        error = "cannot open " + name + ": " + std::strerror(errno);
        return false;
    }
    out.resize(static_cast<size_t>(size));
    const size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f.get());
    if (got != out.size()) {
        error = "cannot read " + name + ": " +
                (std::ferror(f.get()) ? std::string(std::strerror(errno))
                                      : "it ended after " + std::to_string(got) + " of " + std::to_string(size) + " bytes");
        out.clear();
        return false;
    }
    return true;
}

void Assets::RegisterType(AssetTypeInfo info) {
    for (auto& t : st().types)
        if (t.type == info.type) {
            t = std::move(info);
            return;
        }
    st().types.push_back(std::move(info));
}

std::vector<const AssetTypeInfo*> Assets::Types() {
    std::vector<const AssetTypeInfo*> v;
    for (auto& t : st().types) v.push_back(&t);
    return v;
}

const AssetTypeInfo* Assets::FindType(std::type_index t) {
    for (auto& e : st().types)
        if (e.type == t) return &e;
    return nullptr;
}

std::shared_ptr<Asset> Assets::FindCached(std::type_index type, std::string_view rel) {
    auto it = st().cache.find({type, std::string(rel)});
    return it == st().cache.end() ? nullptr : it->second;
}

void Assets::Insert(std::type_index type, std::string rel, std::shared_ptr<Asset> a) {
    if (a) a->SetPath(rel);
    st().cache[{type, std::move(rel)}] = std::move(a);
}

std::shared_ptr<Asset> Assets::Load(std::type_index type, std::string_view rel, std::string& error) {
    if (auto c = FindCached(type, rel)) return c;
    if (auto o = st().overran.find({type, std::string(rel)}); o != st().overran.end()) {
        error = o->second;
        return nullptr;
    }
    const AssetTypeInfo* info = FindType(type);
    if (!info) {
        error = "no loader for this kind of asset";
        return nullptr;
    }
    std::string path(rel);
    std::unique_ptr<DecodedAsset> d = ReadAndDecodeWithin(type, info->decode, path, error);
    if (!d) return nullptr;
    std::shared_ptr<Asset> a = info->finalize(std::move(d), path, error);
    if (!a) return nullptr;
    Insert(type, path, a);
    return a;
}

bool Assets::Verify(std::type_index type, std::string_view rel, std::string& error) {
    fs::path full;
    if (IsPlanned(rel)) return ResolvePath(rel, full, error);
    const AssetTypeInfo* info = FindType(type);
    std::string path(rel);
    if (!info) {
        // Nothing to decode with: that it reads is all we can tell.
        std::vector<uint8_t> bytes;
        return ReadFile(rel, bytes, error);
    }
    return ReadAndDecodeWithin(type, info->decode, path, error) != nullptr;
}

void Assets::Prefetch(std::vector<AssetKey> keys, std::function<void()> done, std::vector<AssetKey> later) {
    struct Item {
        AssetKey key;
        AssetTypeInfo::Decode decode; // a copy: the type table may change while an overrunning job runs on
        std::unique_ptr<DecodedAsset> decoded;
        bool described = false; // only described now; its content comes later
    };
    struct Batch {
        std::vector<Item> items;
        std::atomic<size_t> finished{0}; // items before this one are the main thread's again
        std::atomic<bool> givenUp{false};
    };
    auto batch = std::make_shared<Batch>();
    for (auto& k : keys) {
        const AssetTypeInfo* info = FindType(k.type);
        if (!info || st().overran.count({k.type, k.path})) continue;
        const bool inLater = std::find(later.begin(), later.end(), k) != later.end();
        // Cached but waiting for its content (another scene's picture given
        // back while unused): decoded with the rest, as if it were new,
        // rather than on the frame loop when this scene first draws it.
        if (std::shared_ptr<Asset> cached = FindCached(k.type, k.path)) {
            if (!cached->IsPending() || !info->complete) continue;
            if (inLater) {
                st().later.push_back(k);
                continue;
            }
        }
        bool dup = false;
        for (auto& it : batch->items) dup = dup || it.key == k;
        if (dup) continue;
        const bool describe = info->describe && info->complete && inLater;
        batch->items.push_back({std::move(k), describe ? info->describe : info->decode, nullptr, describe});
    }
    if (batch->items.empty()) {
        if (done) done();
        return;
    }
    auto finalize = [](Item& it) {
        if (AdoptOrComplete(it.key, std::move(it.decoded), it.described)) st().later.push_back(it.key);
    };
    Worker::Submit(
        [batch] {
            for (size_t i = 0; i < batch->items.size() && !batch->givenUp; ++i) {
                Item& it = batch->items[i];
                std::string err;
                it.decoded = ReadAndDecode(it.decode, it.key.path, err);
                batch->finished.store(i + 1, std::memory_order_release);
            }
        },
        [batch, finalize, done] {
            for (auto& it : batch->items) finalize(it);
            if (done) done();
        },
        [batch, finalize, done, later](double seconds) {
            // The item being decoded is given up for good; those before it are
            // kept and those after it go to the fresh thread.
            batch->givenUp = true;
            const size_t stuck = batch->finished.load(std::memory_order_acquire);
            for (size_t i = 0; i < stuck; ++i) finalize(batch->items[i]);
            if (stuck == batch->items.size()) { // it overran just as it finished
                if (done) done();
                return;
            }
            const AssetKey& key = batch->items[stuck].key;
            st().overran[{key.type, key.path}] = Overran(key.path, seconds);
            std::vector<AssetKey> rest;
            for (size_t i = stuck + 1; i < batch->items.size(); ++i) rest.push_back(batch->items[i].key);
            Prefetch(std::move(rest), done, later);
        });
}

void Assets::StartLaterDecodes() {
    State& s = st();
    if (s.laterOnWorker || s.later.empty()) return;
    // A few pictures a job: their hand-over (an upload each) stays a small
    // part of a frame, and a page asked for waits behind one batch at most.
    constexpr size_t BATCH = 6;
    struct Item {
        AssetKey key;
        AssetTypeInfo::Decode decode;
        std::unique_ptr<DecodedAsset> decoded;
    };
    struct Batch {
        std::vector<Item> items;
        std::atomic<size_t> finished{0};
        std::atomic<bool> givenUp{false};
    };
    auto batch = std::make_shared<Batch>();
    size_t taken = 0;
    for (; taken < s.later.size() && batch->items.size() < BATCH; ++taken) {
        AssetKey& k = s.later[taken];
        const AssetTypeInfo* info = FindType(k.type);
        std::shared_ptr<Asset> a = FindCached(k.type, k.path);
        // Released with its scene, or already decoded because it was needed first.
        if (!info || !info->complete || !a || !a->IsPending()) continue;
        batch->items.push_back({std::move(k), info->decode, nullptr});
    }
    s.later.erase(s.later.begin(), s.later.begin() + static_cast<std::ptrdiff_t>(taken));
    if (batch->items.empty()) return StartLaterDecodes();
    s.laterOnWorker = true;
    const unsigned generation = s.generation;
    auto complete = [](Item& it) { Complete(it.key, std::move(it.decoded)); };
    Worker::Submit(
        [batch] {
            for (size_t i = 0; i < batch->items.size() && !batch->givenUp; ++i) {
                std::string err;
                batch->items[i].decoded = ReadAndDecode(batch->items[i].decode, batch->items[i].key.path, err);
                batch->finished.store(i + 1, std::memory_order_release);
            }
        },
        [batch, complete, generation] {
            if (generation != st().generation) return;
            for (auto& it : batch->items) complete(it);
            // The next batch goes at the end of this frame: one hand-over a
            // frame, also in a headless run that waits for every job (else it
            // would hand all of a book's pictures over in one frame).
            st().laterOnWorker = false;
        },
        [batch, complete, generation](double) {
            // The stuck one stays as it is and decodes itself when it is
            // needed; those after it are tried again.
            if (generation != st().generation) return;
            batch->givenUp = true;
            const size_t stuck = batch->finished.load(std::memory_order_acquire);
            for (size_t i = 0; i < stuck; ++i) complete(batch->items[i]);
            std::vector<AssetKey> rest;
            for (size_t i = stuck + 1; i < batch->items.size(); ++i) rest.push_back(batch->items[i].key);
            st().later.insert(st().later.begin(), rest.begin(), rest.end());
            st().laterOnWorker = false;
        });
}

struct Assets::Ahead {
    struct Item {
        AssetKey key;
        std::unique_ptr<DecodedAsset> decoded;
        bool described = false;
    };
    std::vector<AssetTypeInfo> kinds; // a copy: read on the worker while the table is the main thread's
    std::vector<Item> items;
    unsigned generation = 0;
};

std::shared_ptr<Assets::Ahead> Assets::MakeAhead() {
    auto ahead = std::make_shared<Ahead>();
    ahead->kinds = st().types;
    ahead->generation = st().generation;
    return ahead;
}

void Assets::ReadAhead(Ahead& ahead, const std::vector<AssetKey>& keys, const std::vector<AssetKey>& later,
                       const std::atomic<bool>* stop) {
    for (const AssetKey& k : keys) {
        if (stop && stop->load(std::memory_order_acquire)) return;
        const AssetTypeInfo* info = nullptr;
        for (const AssetTypeInfo& t : ahead.kinds)
            if (t.type == k.type) info = &t;
        bool dup = false;
        for (const Ahead::Item& it : ahead.items) dup = dup || it.key == k;
        if (!info || dup) continue;
        const bool describe =
            info->describe && info->complete && std::find(later.begin(), later.end(), k) != later.end();
        std::string err;
        ahead.items.push_back({k, ReadAndDecode(describe ? info->describe : info->decode, k.path, err), describe});
    }
}

std::vector<AssetKey> Assets::FinishAhead(Ahead& ahead) {
    std::vector<AssetKey> described;
    if (ahead.generation != st().generation) return described;
    for (Ahead::Item& it : ahead.items)
        if (AdoptOrComplete(it.key, std::move(it.decoded), it.described)) described.push_back(it.key);
    ahead.items.clear();
    return described;
}

void Assets::DecodeLater(std::vector<AssetKey> keys) {
    st().later.insert(st().later.end(), std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
}

size_t Assets::LaterCount() {
    size_t n = 0;
    for (auto& [key, a] : st().cache) n += a && a->IsPending();
    return n;
}

AsyncOperation Assets::UnloadUnusedAssets() {
    AsyncOperation op = AsyncOperation::Make();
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
            if (it->second.use_count() <= 1) {
                it = cache.erase(it);
                freed = true;
            } else {
                ++it;
            }
        }
    }
    // What the scenes still loaded hold but have not used for a while (a
    // picture of the title, long left behind) is read again when it is next
    // needed, rather than kept for the whole run.
    const unsigned round = ++st().releaseRound;
    if (round > KEEP_ROUNDS)
        for (auto& [key, asset] : cache)
            if (asset) asset->ReleaseIfUnusedSince(round - KEEP_ROUNDS);
    // Blocks under the mapping threshold that a page's change frees stay
    // resident in the allocator's arenas (the main thread's and the
    // worker's) unless they are handed back.
    Heap::GiveBackFreePages();
    for (auto& op : st().pendingReleases) op.Complete();
    st().pendingReleases.clear();
}

size_t Assets::CachedCount() { return st().cache.size(); }
unsigned Assets::ReleaseRound() { return st().releaseRound; }
void Assets::Clear() {
    st().cache.clear();
    st().overran.clear();
    st().pendingReleases.clear();
    st().later.clear();
    st().laterOnWorker = false;
    ++st().generation;
}

} // namespace pb
