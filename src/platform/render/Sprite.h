#pragma once
// A sprite: a rectangle of a texture, a pivot and a pixels-per-unit scale.
// Rectangles and geometry use the texture's pixel space with the origin at its
// lower-left corner and y up, as content is authored; the pivot is a fraction
// of the rectangle. Geometry can be replaced by a triangle list (a jigsaw
// piece), which is then cut out of the picture once and drawn as one quad.
#include "platform/data/Asset.h"
#include "platform/math/Bounds.h"
#include "platform/math/Rect.h"
#include "platform/math/Vec.h"
#include "platform/render/MeshSprite.h"
#include "platform/render/TextureAsset.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pb {

class Sprite final : public Asset {
public:
    static constexpr float DEFAULT_PIXELS_PER_UNIT = 100.0f;
    // `rect` is clamped into the texture; `pixelsPerUnit` below 0.01 reads as 0.01.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<TextureAsset> texture, Rect rect, Vec2 pivot,
                                          float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT, std::string name = {});

    const std::shared_ptr<TextureAsset>& GetTexture() const { return m_Texture; }
    Rect GetRect() const { return m_Rect; }
    Vec2 Pivot() const { return m_Pivot; }            // fraction of the rectangle
    Vec2 PivotPixels() const { return {m_Pivot.x * m_Rect.width, m_Pivot.y * m_Rect.height}; }
    float PixelsPerUnit() const { return m_fPixelsPerUnit; }
    const std::string& Name() const { return m_Name; }
    void SetName(std::string n) { m_Name = std::move(n); }
    // The rectangle in local units around the pivot.
    Bounds GetBounds() const;

    // Vertices in the rectangle's pixel space ((0, 0) its lower-left corner),
    // three indices per triangle; triangles naming a missing vertex are dropped.
    void OverrideGeometry(std::span<const Vec2> vertices, std::span<const uint16_t> triangles);
    bool HasOverriddenGeometry() const { return !m_Triangles.empty(); }
    const std::vector<Vec2>& GeometryVertices() const { return m_Vertices; }
    const std::vector<uint16_t>& Triangles() const { return m_Triangles; }

    // The box the cut covers, in picture texels with y down (whole texels).
    Rect CutBounds() const { return m_Cut.Bounds(); }
    // The cut for overridden geometry, made on first use at `scale` screen
    // pixels per texel, so that it shows as a plain copy; made again when the
    // scale changes much, or settles at a new value. Null when there is none.
    const MeshSprite* Cut(RenderDevice& device, float scale = 1.0f);
    // The scale a cut would be made at for `scale`: fine steps, so that
    // "the same scale" survives rounding.
    static float QuantizeScale(float scale);

    // Scene data: "art/page03.png" (the whole picture, centred pivot, 100 pixels
    // per unit) or {"texture": ..., "rect": [x, y, w, h], "pivot": [x, y],
    // "pixelsPerUnit": n}. Equal descriptions give the same sprite.
    static std::shared_ptr<Sprite> ReadField(const nlohmann::json& j, LoadContext& ctx, const std::string& p);
    static void CollectField(const nlohmann::json& j, AssetCollector& c);
    static nlohmann::json FieldSchema(const SchemaContext& ctx);

private:
    Sprite() = default;
    std::shared_ptr<TextureAsset> m_Texture;
    Rect m_Rect;
    Vec2 m_Pivot{0.5f, 0.5f};
    float m_fPixelsPerUnit = DEFAULT_PIXELS_PER_UNIT;
    std::string m_Name;
    std::vector<Vec2> m_Vertices;
    std::vector<uint16_t> m_Triangles;
    MeshSprite m_Cut;
    bool m_bCutDirty = true;
    float m_fLastAskedScale = 0.0f;
    uint64_t m_uCutFrame = 0;
};

} // namespace pb
