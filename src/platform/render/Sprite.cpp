/*
 * Makes sprites from scene data or from code, and keeps a cut-out texture for those given their
 * own outline. Reading a field resolves the texture, fills in defaults and looks in the asset
 * cache, so equal descriptions share one sprite and a changed outline shows for all its holders.
 * Setting an outline only marks the cut as out of date; the texture is made when a cut is next
 * asked for with a device at hand. The reader, the asset collector and the schema describe the
 * same accepted forms and need to change together.
 */
#include "platform/render/Sprite.h"

#include "platform/data/detail/Assets.h"
#include "platform/data/detail/FieldTraits.h"
#include "platform/render/detail/RenderDevice.h"

#include <algorithm>
#include <sstream>

namespace pb {

namespace {

// A texture named in scene data: a picture path, or {"renderTexture": ...}.
std::shared_ptr<TextureAsset> ReadTextureRef(const json& j, LoadContext& ctx, const std::string& p, bool& ok) {
    ok = true;
    if (j.is_object() && j.contains("renderTexture"))
        return RenderTexture::ReadField(j["renderTexture"], ctx, p + "/renderTexture");
    if (!j.is_string()) {
        ctx.Error(p, "expected a picture path or {\"renderTexture\": name}, found " + JsonTypeName(j));
        ok = false;
        return nullptr;
    }
    const std::string path = j.get<std::string>();
    std::string err;
    // A check-only load verifies the path and returns null even when the picture is fine, so null
    // alone does not mean an error here.
    if (ctx.checkOnly) {
        if (!Assets::Verify(typeid(Texture2D), path, err)) ctx.Error(p, err), ok = false;
        return nullptr;
    }
    auto t = Assets::Load<Texture2D>(path, err);
    if (!t) {
        ctx.Error(p, err.empty() ? "cannot load picture \"" + path + "\"" : err);
        ok = false;
    }
    return t;
}

} // namespace

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<TextureAsset> texture, Rect rect, Vec2 pivot,
                                       float pixelsPerUnit, std::string name) {
    std::shared_ptr<Sprite> s(new Sprite());
    if (texture) {
        const float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
        // The corner is clamped before the size, because the room left depends on it: in a picture
        // 100 wide, x = 80 with width 50 keeps width 20.
        rect.x = std::clamp(rect.x, 0.0f, w);
        rect.y = std::clamp(rect.y, 0.0f, h);
        rect.width = std::clamp(rect.width, 0.0f, w - rect.x);
        rect.height = std::clamp(rect.height, 0.0f, h - rect.y);
    }
    s->m_Texture = std::move(texture);
    s->m_Rect = rect;
    s->m_Pivot = pivot;
    // Keeps the divisor in GetBounds above zero.
    s->m_fPixelsPerUnit = std::max(0.01f, pixelsPerUnit);
    s->m_Name = std::move(name);
    return s;
}

Bounds Sprite::GetBounds() const {
    // The pivot becomes the origin: a 200 by 100 rect with its pivot at pixel (100, 50) and 100
    // pixels per unit spans (-1, -0.5) to (1, 0.5).
    const Vec2 pv = PivotPixels();
    const Vec3 lo{-pv.x / m_fPixelsPerUnit, -pv.y / m_fPixelsPerUnit, 0};
    const Vec3 hi{(m_Rect.width - pv.x) / m_fPixelsPerUnit, (m_Rect.height - pv.y) / m_fPixelsPerUnit, 0};
    return Bounds::FromMinMax(lo, hi);
}

void Sprite::OverrideGeometry(std::span<const Vec2> vertices, std::span<const uint16_t> triangles) {
    m_Vertices.assign(vertices.begin(), vertices.end());
    m_Triangles.clear();
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        if (triangles[i] < vertices.size() && triangles[i + 1] < vertices.size() && triangles[i + 2] < vertices.size())
            m_Triangles.insert(m_Triangles.end(), {triangles[i], triangles[i + 1], triangles[i + 2]});
    }
    // Texels of the picture with y down, as images are stored.
    const float h = m_Texture ? static_cast<float>(m_Texture->Height()) : 0.0f;
    // Vertices count up from the rect's lower edge. With a picture 512 high and the rect at y =
    // 100, a vertex at y = 20 becomes row 512 - 120 = 392.
    std::vector<Vec2> texels(m_Vertices.size());
    for (size_t i = 0; i < m_Vertices.size(); ++i)
        texels[i] = {m_Rect.x + m_Vertices[i].x, h - (m_Rect.y + m_Vertices[i].y)};
    m_Cut.SetMesh(texels, m_Triangles);
    m_bCutDirty = true;
}

float Sprite::QuantizeScale(float scale) {
    constexpr float STEPS = 1024.0f;
    // Steps of 1/1024 are exact in a float, so Cut can compare scales with ==. A scale of 0.3334
    // becomes 341/1024; the result stays within 1/64 and 8.
    return std::clamp(std::round(scale * STEPS) / STEPS, 1.0f / 64.0f, 8.0f);
}

// Returns the sprite's own cut, rebuilt if needed, or null when there is no outline, no texture or
// no cut could be made. The pointer belongs to the sprite.
const MeshSprite* Sprite::Cut(RenderDevice& device, float scale) {
    if (!HasOverriddenGeometry() || !m_Texture) return nullptr;
    // A frame is drawn twice (RenderDevice.h); the second time decides nothing anew.
    if (device.InFrame() && m_uCutFrame == device.FrameNumber() && !m_bCutDirty && device.Owns(m_Cut.Cache()))
        return &m_Cut;
    // This stamp lets the second drawing of a frame return early. Without it that drawing would
    // find its scale equal to m_fLastAskedScale, take a moving zoom for one at rest and cut again
    // every frame.
    if (device.InFrame()) m_uCutFrame = device.FrameNumber();
    const float want = QuantizeScale(scale);
    bool stale = m_bCutDirty || !device.Owns(m_Cut.Cache());
    if (!stale && want != m_Cut.BuiltScale()) {
        // Far from the cut's scale, or held for a second frame (a zoom that
        // has come to rest): cut again. In between, the cut is scaled.
        const float ratio = want / m_Cut.BuiltScale();
        // With a cut built at 1.0, asking for about 1.02 first stretches the old cut and recuts
        // when the next frame asks for the same. Asking for 1.05 recuts at once.
        stale = ratio < 0.97f || ratio > 1.03f || want == m_fLastAskedScale;
    }
    m_fLastAskedScale = want;
    if (!stale) return &m_Cut;
    std::string error;
    // If the build fails, an older cut is still shown when there is one. A dirty flag stays set,
    // so a later call tries again.
    if (!m_Cut.Build(device, m_Texture->Pixels(device), error, want)) return m_Cut.Built() ? &m_Cut : nullptr;
    m_bCutDirty = false;
    return &m_Cut;
}

std::shared_ptr<Sprite> Sprite::ReadField(const json& j, LoadContext& ctx, const std::string& p) {
    // For a plain path or a render texture the value itself names the texture; only the long form
    // moves this to its "texture" entry.
    const json* texJson = &j;
    bool hasRect = false, hasPivot = false;
    float r[4] = {0, 0, 0, 0}, pv[2] = {0.5f, 0.5f}, ppu = DEFAULT_PIXELS_PER_UNIT;
    if (j.is_object() && !j.contains("renderTexture")) {
        if (!j.contains("texture")) {
            ctx.Error(p, "a sprite needs a \"texture\"");
            return nullptr;
        }
        texJson = &j["texture"];
        if (j.contains("rect")) {
            if (!ReadFloatArray(j["rect"], r, 4, ctx, p + "/rect", "[x, y, width, height]")) return nullptr;
            hasRect = true;
        }
        if (j.contains("pivot")) {
            if (!ReadFloatArray(j["pivot"], pv, 2, ctx, p + "/pivot", "[x, y]")) return nullptr;
            hasPivot = true;
        }
        if (j.contains("pixelsPerUnit")) {
            if (!FieldTraits<float>::Read(j["pixelsPerUnit"], ppu, ctx, p + "/pixelsPerUnit")) return nullptr;
            if (!(ppu > 0)) {
                ctx.Error(p + "/pixelsPerUnit", "expected a positive number");
                return nullptr;
            }
        }
        // Unknown properties are reported but do not stop the sprite from being read.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "texture" && it.key() != "rect" && it.key() != "pivot" && it.key() != "pixelsPerUnit")
                ctx.Error(p + "/" + it.key(), "unknown sprite property \"" + it.key() + "\"");
    }
    bool ok = true;
    // Read after the other properties, so a check-only load, which gets null here, has already
    // reported mistakes in them.
    auto texture = ReadTextureRef(*texJson, ctx, texJson == &j ? p : p + "/texture", ok);
    if (!texture) return nullptr;
    if (!hasRect) {
        r[2] = static_cast<float>(texture->Width());
        r[3] = static_cast<float>(texture->Height());
    }
    std::ostringstream key;
    key << "sprite:" << texture->Path();
    if (hasRect || hasPivot || ppu != DEFAULT_PIXELS_PER_UNIT)
        key << "#" << r[0] << "," << r[1] << "," << r[2] << "," << r[3] << "@" << pv[0] << "," << pv[1] << "/" << ppu;
    if (auto cached = std::dynamic_pointer_cast<Sprite>(Assets::FindCached(typeid(Sprite), key.str()))) return cached;
    auto s = Create(texture, Rect(r[0], r[1], r[2], r[3]), Vec2(pv[0], pv[1]), ppu, texture->Name());
    Assets::Insert(typeid(Sprite), key.str(), s);
    return s;
}

void Sprite::CollectField(const json& j, AssetCollector& c) {
    // Finds the path in the short or the long form without loading it. A render texture is not a
    // string and adds nothing.
    const json& t = j.is_object() && j.contains("texture") ? j["texture"] : j;
    if (t.is_string()) c.Add(typeid(Texture2D), t.get<std::string>());
}

json Sprite::FieldSchema(const SchemaContext& ctx) {
    const json texture = {
        {"anyOf", json::array({AssetPathSchema(typeid(Texture2D), ctx),
                               {{"type", "object"},
                                {"required", {"renderTexture"}},
                                {"additionalProperties", false},
                                {"properties", {{"renderTexture", RenderTexture::FieldSchema(ctx)}}}}})}};
    // Mirrors ReadField: no extra properties, and a density strictly above 0.
    return {{"anyOf", json::array({texture,
                                   {{"type", "object"},
                                    {"required", {"texture"}},
                                    {"additionalProperties", false},
                                    {"properties",
                                     {{"texture", texture},
                                      {"rect", NumberArraySchema(4, 4)},
                                      {"pivot", NumberArraySchema(2, 2)},
                                      {"pixelsPerUnit", {{"type", "number"}, {"exclusiveMinimum", 0}}}}}}})},
            {"description",
             "A picture path, {\"renderTexture\": ...}, or {\"texture\", \"rect\", \"pivot\", \"pixelsPerUnit\"}"}};
}

} // namespace pb
