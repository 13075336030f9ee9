#pragma once
// What a renderer draws with beyond its geometry: a colour that multiplies
// everything and, for meshes, the texture. Shared between renderers until one
// asks for its own copy.
#include "platform/data/Asset.h"
#include "platform/math/Color.h"
#include "platform/render/TextureAsset.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace pb {

class Material final : public Asset {
public:
    Color color = Color::White();
    std::shared_ptr<TextureAsset> mainTexture;

    static std::shared_ptr<Material> Create(Color c = Color::White(), std::shared_ptr<TextureAsset> tex = nullptr);
    std::shared_ptr<Material> Clone() const;

    // Scene data: {"color": [r, g, b, a], "texture": "art/x.png" | {"renderTexture": "RT0"}}.
    static std::shared_ptr<Material> ReadField(const nlohmann::json& j, LoadContext& ctx, const std::string& p);
    static void CollectField(const nlohmann::json& j, AssetCollector& c);
    static nlohmann::json FieldSchema(const SchemaContext& ctx);
};

} // namespace pb
