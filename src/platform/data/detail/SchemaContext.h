#pragma once
// Internal implementation header: what the scene schema knows of one book
// (see SceneSchema.h).
#include <map>
#include <string>
#include <typeindex>
#include <vector>

namespace pb {

// The book a schema is written for: the files it holds by asset type, as
// scene data names them (for a source folder, what its build will make).
// A schema without a book takes any path for an asset.
struct SchemaContext {
    std::map<std::type_index, std::vector<std::string>> files;
    bool knowsFiles = false;
    const std::vector<std::string>* FilesFor(std::type_index type) const {
        auto it = files.find(type);
        return knowsFiles && it != files.end() ? &it->second : nullptr;
    }
};

} // namespace pb
