#pragma once
// Scene files read as data, without making their objects: for a part that
// must know what other scenes hold before they are loaded (the book's page
// order, say). The files are fetched and parsed on the worker and handed
// over on the frame loop, all at once, in the order asked for.
//
//   SceneFiles::ReadAsync({"Page_Bed", "Page_Tree"}, this, [](std::vector<SceneFiles::File> files) {
//       for (const SceneFiles::File& f : files)
//           if (f.IsOk()) Use(f.doc["objects"]);
//   });
//
// Nothing is reported: a file that cannot be read or parsed comes with its
// reason, for the caller to skip (loading the scene reports it properly).
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pb {

class Behaviour;

class SceneFiles {
public:
    struct File {
        std::string name;   // the scene's name, as asked for
        nlohmann::json doc; // the whole file; null when it could not be read
        std::string error;  // why not
        bool IsOk() const { return error.empty(); }
    };
    // done runs on the frame loop, and not at all once owner is gone.
    static void ReadAsync(std::vector<std::string> names, Behaviour* owner,
                          std::function<void(std::vector<File>)> done);
};

} // namespace pb
