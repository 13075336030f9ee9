#pragma once
// Internal implementation header: book code includes the public headers of
// platform/data/ instead (see src/platform/README.md).
#include "platform/data/ContentErrors.h"
#include <string>
#include <string_view>
#include <unordered_map>

namespace pb {

class GameObject;

// What a field reader needs while a scene file is turned into objects.
struct LoadContext {
    std::string file;
    ContentErrors* errors = nullptr;
    const std::unordered_map<std::string, GameObject*>* ids = nullptr;
    // Validate only (the content checker): assets are read and decoded, not kept.
    bool checkOnly = false;

    void Error(const std::string& pointer, std::string message) const {
        if (errors) errors->Add(file, pointer, std::move(message));
    }
    GameObject* FindId(std::string_view id) const {
        if (!ids) return nullptr;
        auto it = ids->find(std::string(id));
        return it == ids->end() ? nullptr : it->second;
    }
};

} // namespace pb
