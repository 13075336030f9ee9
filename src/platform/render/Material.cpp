/*
 * Builds materials, either directly or from scene JSON, and describes that JSON to the loader and
 * the schema. ReadField, CollectField and FieldSchema must agree on the same two keys, so a new
 * property has to be added to ReadField and FieldSchema, and to CollectField if it names an asset.
 */
#include "platform/render/Material.h"

#include "platform/data/detail/Assets.h"
#include "platform/data/detail/FieldTraits.h"

namespace pb {

std::shared_ptr<Material> Material::Create(Color c, std::shared_ptr<TextureAsset> tex) {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->mainTexture = std::move(tex);
    return m;
}

// The colour is copied but the texture is shared, so changing the clone's colour leaves the source
// alone while changes to the texture itself show in both.
std::shared_ptr<Material> Material::Clone() const {
    auto m = Create(color, mainTexture);
    m->SetPath(Path());
    return m;
}

std::shared_ptr<Material> Material::ReadField(const json& j, LoadContext& ctx, const std::string& p) {
    if (!j.is_object()) {
        ctx.Error(p, "expected a material {\"color\", \"texture\"}, found " + JsonTypeName(j));
        return nullptr;
    }
    // Starts from the defaults, so a missing key means white or no texture.
    auto m = Create();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string at = p + "/" + it.key();
        if (it.key() == "color") {
            FieldTraits<Color>::Read(*it, m->color, ctx, at);
        } else if (it.key() == "texture") {
            if (it->is_object() && it->contains("renderTexture")) {
                m->mainTexture = RenderTexture::ReadField((*it)["renderTexture"], ctx, at + "/renderTexture");
            } else {
                std::shared_ptr<Texture2D> t;
                FieldTraits<std::shared_ptr<Texture2D>>::Read(*it, t, ctx, at);
                m->mainTexture = t;
            }
        } else {
            // Reports the key and carries on, so that one pass finds every bad property.
            ctx.Error(at, "unknown material property \"" + it.key() + "\"");
        }
    }
    return m;
}

void Material::CollectField(const json& j, AssetCollector& c) {
    // Only a plain path names a file to load; the renderTexture form is an object and adds nothing
    // here.
    if (j.is_object() && j.contains("texture") && j["texture"].is_string())
        c.Add(typeid(Texture2D), j["texture"].get<std::string>());
}

json Material::FieldSchema(const SchemaContext& ctx) {
    return {{"type", "object"},
            {"additionalProperties", false},
            {"properties",
             {{"color", FieldTraits<Color>::Schema(ctx)},
              {"texture",
               {{"anyOf", json::array({AssetPathSchema(typeid(Texture2D), ctx),
                                       {{"type", "object"},
                                        {"required", {"renderTexture"}},
                                        {"properties", {{"renderTexture", RenderTexture::FieldSchema(ctx)}}}}})}}}}},
            {"description", "A material: {\"color\", \"texture\"}"}};
}

} // namespace pb
