#pragma once
// Internal implementation header: the engine's own; book code does not include it.
// Brings content files to where Assets reads them, before anything reads them.
//
//     ContentFetch::Fetch({"book.json", "scenes/Main.json"}, [](const ContentFetch::Result& r) {
//         if (!r.Ok()) Debug::LogError(r.error);   // every try failed
//     });
//
// On the desktop the book's folder is on disk: the default source finds every
// file there and answers at once, inside Fetch, so loads take the same frames
// as if nothing were fetched. In the browser a source that downloads from the
// page's own server is installed: each file missing from the in-memory file
// system is requested, a failed request is tried again after a growing pause,
// and a file that fails every try is named in the result. Answers arrive
// between frames and are handed on at Pump, on the frame loop, in the order
// they completed.
#include "platform/data/Asset.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pb {

// Where the files come from.
class ContentSource {
public:
    struct Answer {
        bool ok = false;
        uint64_t bytes = 0;   // what came over the wire for this file
        std::string error;    // why not, when !ok
        bool permanent = false; // trying again cannot help (refused, missing)
    };
    using Reply = std::function<void(const Answer&)>;
    virtual ~ContentSource() = default;
    // The file can be read through Assets now.
    virtual bool IsPresent(const std::string& path) const = 0;
    // Starts one request; reply is called once, at once or later.
    virtual void Request(const std::string& path, Reply reply) = 0;
};

class ContentFetch {
public:
    struct Result {
        std::vector<std::string> failed; // paths that failed every try
        std::string error;               // one line naming the first of them and why
        bool Ok() const { return failed.empty(); }
    };
    using Done = std::function<void(const Result&)>;
    struct Stats {
        uint64_t files = 0;    // files brought
        uint64_t bytes = 0;    // their bytes
        uint64_t retries = 0;  // requests made again after a failure
        uint64_t failures = 0; // files given up
    };
    // The pauses before the second, third, ... try; a file is tried one time
    // more than there are pauses.
    struct RetryPolicy {
        std::vector<double> pauses{0.5, 1.0, 2.0};
    };

    // Brings every path that is not present yet, then calls done (at once
    // when nothing was missing). A path asked for by two callers is requested
    // once.
    static void Fetch(std::vector<std::string> paths, Done done);
    // The files of the assets, and the files those files name in turn (an
    // animator controller's sprites).
    static void FetchAssets(const std::vector<AssetKey>& keys, Done done);

    // Hands on the answers that arrived, and makes the retries that are due.
    // `now` is a wall clock in seconds.
    static void Pump(double now);
    // True while the book's files are read from its folder as they are (no
    // source set): anything may read them at once, on any thread.
    static bool IsLocal();
    // Requests waiting for an answer or a retry.
    static size_t Pending();

    // The default (null) is the local content folder.
    static void SetSource(std::unique_ptr<ContentSource> source);
    static void SetSource(std::unique_ptr<ContentSource> source, RetryPolicy policy);
    static const Stats& Totals();
    // Forgets requests in flight and the totals; the source stays.
    static void Reset();
};

} // namespace pb
