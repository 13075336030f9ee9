#pragma once
// Internal implementation header: book code includes the public headers of
// platform/data/ instead (see src/platform/README.md).
#include "platform/data/ContentErrors.h"
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pb {

class GameObject;

// What a field reader needs while a scene file is turned into objects.
struct LoadContext {
    std::string file;
    ContentErrors* errors = nullptr;
    const std::unordered_map<std::string, GameObject*>* ids = nullptr;
    // Objects with a component of an unknown type, already reported: what
    // fails to find a component on them is that fault again, not a new one.
    const std::unordered_set<const GameObject*>* broken = nullptr;
    // Validate only (the content checker): assets are read and decoded, not kept.
    bool checkOnly = false;

    void Error(const std::string& pointer, std::string message) const {
        if (errors) errors->Add(file, pointer, std::move(message));
    }
    void FollowOn(const std::string& pointer, std::string message) const {
        if (errors) errors->AddFollowOn(file, pointer, std::move(message));
    }
    GameObject* FindId(std::string_view id) const {
        if (!ids) return nullptr;
        auto it = ids->find(std::string(id));
        return it == ids->end() ? nullptr : it->second;
    }
    bool IsBroken(const GameObject* go) const { return broken && broken->count(go) != 0; }
    std::vector<std::string> Ids() const {
        std::vector<std::string> v;
        if (ids)
            for (auto& [id, go] : *ids) v.push_back("#" + id);
        return v;
    }
};

} // namespace pb
