#pragma once
// Internal implementation header: book code includes the public headers of
// platform/data/ instead (see src/platform/README.md).
#include "platform/data/Asset.h"
#include "platform/core/AsyncOperation.h"
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace pb {

// How one kind of asset is made: decode (any thread: bytes in, payload out)
// and finalize (main thread: e.g. upload a texture).
struct AssetTypeInfo {
    using Decode =
        std::function<std::unique_ptr<DecodedAsset>(std::vector<uint8_t>&& bytes, const std::string& path, std::string& error)>;
    std::string name;
    std::type_index type = typeid(void);
    // The file names scene data gives this kind of asset (".png"): which of a
    // book's files an asset field may name, for the scene schema.
    std::vector<std::string> extensions;
    Decode decode;
    std::function<std::shared_ptr<Asset>(std::unique_ptr<DecodedAsset>, const std::string& path, std::string& error)>
        finalize;
    // Optional: the other assets a file of this kind names (an animator
    // controller's sprites), so that they can be fetched before it is decoded.
    // Malformed files name nothing here; decode reports them.
    std::function<void(const std::vector<uint8_t>& bytes, const std::string& path, AssetCollector& out)> dependencies;
    // Optional, both or neither: an asset that can be made before its content
    // is decoded. describe (any thread) reads only what the asset must know at
    // once (a picture's size) and hands it to finalize, which makes the asset
    // without its content; complete (main thread) gives it the content when
    // the full decode comes, unless it has had to decode it itself meanwhile.
    Decode describe;
    std::function<void(Asset& asset, std::unique_ptr<DecodedAsset> decoded)> complete;
};

// The book's content folder and the cache of everything loaded from it.
class Assets {
public:
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();

    // A path relative to the content root, refused when it is absolute or
    // would leave the root (through "..", or a link pointing outside).
    static bool ResolvePath(std::string_view rel, std::filesystem::path& out, std::string& error);
    // The whole file; refused, with the reason, when it is missing, a
    // folder or anything else than a regular file, unreadable, or larger
    // than MAX_FILE_BYTES.
    static bool ReadFile(std::string_view rel, std::vector<uint8_t>& out, std::string& error);
    // The longest narration clip and the largest picture are a few MiB.
    static constexpr uintmax_t MAX_FILE_BYTES = 256u << 20;
    // A source folder, checked before it is built: files the content build
    // will make there (a picture from its SVG, a sound from its recipe, a
    // narration clip) exist for Verify and the sprite reader, undecoded. Cleared with
    // the root.
    static void SetPlannedFiles(std::set<std::string> paths);
    static bool IsPlanned(std::string_view rel);
    // For a missing file: the nearest name of a file (or a planned one) in
    // the same folder, "" when none is near.
    static std::string NearestExisting(std::string_view rel);

    static void RegisterType(AssetTypeInfo info);
    static const AssetTypeInfo* FindType(std::type_index t);
    static std::vector<const AssetTypeInfo*> Types();
    template <class T> static const AssetTypeInfo* FindType() { return FindType(typeid(T)); }

    // Cached, else read and decoded now (on a thread of its own, given up
    // after Worker::TimeLimit()) and finalized on this thread.
    static std::shared_ptr<Asset> Load(std::type_index type, std::string_view rel, std::string& error);
    template <class T> static std::shared_ptr<T> Load(std::string_view rel, std::string& error) {
        return std::dynamic_pointer_cast<T>(Load(typeid(T), rel, error));
    }
    // The content checker's test: the file is inside the root, exists and
    // decodes (nothing is kept, nothing touches the device).
    static bool Verify(std::type_index type, std::string_view rel, std::string& error);
    static std::shared_ptr<Asset> FindCached(std::type_index type, std::string_view rel);
    // Puts an asset made at run time (or by a test) into the cache.
    static void Insert(std::type_index type, std::string rel, std::shared_ptr<Asset> a);

    // Decodes on the worker what is not cached yet, finalizes on the main
    // thread, then calls done there. Failures are left for Load to report;
    // an asset whose decoding overruns is given up, and Load reports that.
    // Keys also in `later` (of a type that can be described) are only
    // described now: their content is decoded on the worker once the frame
    // that follows has been drawn (StartLaterDecodes), or by the asset itself
    // if it is needed before that.
    static void Prefetch(std::vector<AssetKey> keys, std::function<void()> done, std::vector<AssetKey> later = {});
    // Called by the frame loop once a frame has been drawn: the content of
    // assets described earlier goes to the worker, a few at a time so that a
    // scene asked for meanwhile is not queued behind all of them, and one
    // batch a frame, so that no frame takes all of their hand-overs.
    static void StartLaterDecodes();
    // Prefetch in three steps, for keys that only the worker learns (a scene
    // read ahead of the frame loop, parsed there). MakeAhead (main thread)
    // copies the decoders; ReadAhead (the worker, once) reads each key's file,
    // describing the keys also in `later` and decoding the others, and stops
    // before the next file once `stop` is set; FinishAhead (main thread) puts
    // what was read in the cache as Prefetch does, skipping keys cached
    // meanwhile, and gives the content read to an asset still waiting for it.
    // It returns the keys only described: their content is for DecodeLater
    // once the scene that wants them is up (not before: a headless run would
    // wait for all of it before the scene's first frame).
    struct Ahead;
    static std::shared_ptr<Ahead> MakeAhead();
    static void ReadAhead(Ahead& ahead, const std::vector<AssetKey>& keys, const std::vector<AssetKey>& later,
                          const std::atomic<bool>* stop = nullptr);
    static std::vector<AssetKey> FinishAhead(Ahead& ahead);
    // Queues the content of described assets for StartLaterDecodes.
    static void DecodeLater(std::vector<AssetKey> keys);
    // Described assets whose content has not come yet.
    static size_t LaterCount();

    // Drops every cached asset that nothing else holds. Completes at the end
    // of the frame.
    static AsyncOperation UnloadUnusedAssets();
    static void ProcessPendingReleases();
    // How many releases have run: an asset notes it when it is used, and
    // content not used during the last KEEP_ROUNDS releases (the pages
    // before) is given back to be read again from its file when needed.
    static unsigned ReleaseRound();
    static constexpr unsigned KEEP_ROUNDS = 2;
    static size_t CachedCount();
    static void Clear();
};

} // namespace pb
