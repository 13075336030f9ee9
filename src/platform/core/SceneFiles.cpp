/*
 * Fetches a batch of scene files, then reads and parses them in one worker job, with each result
 * written into the entry for its name. That list is shared by the fetch callback, the worker job
 * and the answer, so it outlives the ReadAsync call. A file that fails keeps its place with an
 * error text, so the order asked for holds.
 */
#include "platform/core/SceneFiles.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/detail/Worker.h"
#include "platform/data/ContentErrors.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/detail/ContentFetch.h"
#include "platform/data/detail/SceneLoader.h"
#include <memory>

namespace pb {

void SceneFiles::ReadAsync(std::vector<std::string> names, Behaviour* owner,
                           std::function<void(std::vector<File>)> done) {
    auto files = std::make_shared<std::vector<File>>();
    std::vector<std::string> paths;
    for (std::string& n : names) {
        paths.push_back(SceneLoader::ScenePath(n));
        files->push_back({std::move(n), nullptr, ""});
    }
    // A Ref rather than a raw pointer, so an owner destroyed during the reading is noticed; a null
    // owner means done never runs.
    Ref<Behaviour> who = owner;
    auto answer = [who, done, files] {
        if (who.Get()) done(std::move(*files));
    };
    // Everything the worker writes is the batch's own (an overrunning job runs on unobserved).
    ContentFetch::Fetch(paths, [files, answer](const ContentFetch::Result& fetched) {
        Worker::Submit(
            [files, failed = fetched.failed] {
                for (File& f : *files) {
                    const std::string path = SceneLoader::ScenePath(f.name);
                    bool missing = false;
                    // Failures are listed as paths, so the path is compared and not the scene
                    // name.
                    for (const std::string& p : failed) missing = missing || p == path;
                    std::vector<uint8_t> bytes;
                    std::string err;
                    if (missing || !Assets::ReadFile(path, bytes, err)) {
                        f.error = path + ": " + (missing ? std::string("could not be fetched") : err);
                        continue;
                    }
                    ContentErrors problems;
                    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                    if (!SceneLoader::ParseJson(text, path, f.doc, problems)) {
                        // Drops whatever the failed parse left, so a file with a parse error
                        // carries a null doc.
                        f.doc = nullptr;
                        f.error = problems.IsEmpty() ? path + ": not JSON" : problems.List().front().ToString();
                    }
                }
            },
            answer,
            [files](double) {
                for (File& f : *files) f.error = "reading the scene files took too long";
            });
    });
}

} // namespace pb
