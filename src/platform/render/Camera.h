#pragma once
// A camera: orthographic (half-height `orthographicSize`) or perspective
// (vertical `fieldOfView` in degrees), looking along its object's +z with +y
// up. It draws into its target texture, or onto the screen, every frame while
// enabled; Render() draws once now. Screen points are pixels with the origin
// at the bottom-left and z the distance along the view.
#include "platform/core/Behaviour.h"
#include "platform/data/EnumTable.h"
#include "platform/math/Color.h"
#include "platform/math/Mat4.h"
#include "platform/render/Texture.h"
#include "platform/render/TextureAsset.h"

#include <memory>
#include <vector>

namespace pb {

class RenderDevice;
class Renderer;
struct RenderContext;

class Camera final : public Behaviour {
public:
    PB_ENUM(CLEAR_FLAGS, SOLID_COLOR, DONT_CLEAR, CLEAR_FLAGS_MAX)

    ~Camera() override;

    bool IsOrthographic() const { return m_bOrthographic; }
    void SetOrthographic(bool b) { m_bOrthographic = b; }
    float OrthographicSize() const { return m_fOrthographicSize; }
    void SetOrthographicSize(float s) { m_fOrthographicSize = s; }
    float FieldOfView() const { return m_fFieldOfView; }
    void SetFieldOfView(float degrees) { m_fFieldOfView = degrees; }
    float NearClipPlane() const { return m_fNearClipPlane; }
    float Depth() const { return m_fDepth; }
    void SetDepth(float d) { m_fDepth = d; }
    void SetClearFlags(CLEAR_FLAGS f) { m_eClearFlags = f; }
    Color BackgroundColor() const { return m_BackgroundColor; }
    void SetBackgroundColor(Color c) { m_BackgroundColor = c; }
    void SetCullingMask(int mask) { m_iCullingMask = mask; }

    // Keep the renderers that hold still, drawn first, in a cached picture,
    // so that a screen of many still sprites (a jigsaw) costs one copy.
    void SetCacheStillRenderers(bool b) { m_bCacheStillRenderers = b; }
    // How many renderers the last frame took from the cache.
    int CachedRendererCount() const { return m_Still.valid ? m_Still.count : 0; }

    const std::shared_ptr<RenderTexture>& TargetTexture() const { return m_TargetTexture; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> t) { m_TargetTexture = std::move(t); }

    // Size of what it draws into: the target texture, else the screen.
    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;

    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    Mat4 WorldToCameraMatrix() const;

    // Draws now into the target (the screen when there is none), whether or
    // not the camera is enabled. Nothing happens without a render device.
    void Render();
    void RenderWith(RenderDevice& device);

    // Every camera that is enabled on an active object.
    static const std::vector<Camera*>& Enabled();

    static void Reflect(TypeBuilder<Camera>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct RenderContext;
    // Camera units per half-target at depth 1 (perspective) or at any depth.
    Vec2 HalfExtent() const;
    void DrawView(RenderDevice& device);

    struct Item {
        Renderer* renderer;
        float depth;
        size_t sequence;
    };
    struct StillCache {
        Texture texture;
        bool valid = false;
        int count = 0;            // leading renderers in the picture
        uint64_t view = 0;        // the view they were drawn for
        int stableFor = 0;        // frames the still prefix has held
        uint64_t frame = 0;       // the device frame it last decided in
    };
    int DrawFromStillCache(RenderDevice& device);
    uint64_t ViewSignature(const RenderDevice& device) const;

    // Authored.
    bool m_bOrthographic = false;
    float m_fOrthographicSize = 5.0f;
    float m_fFieldOfView = 60.0f;
    float m_fNearClipPlane = 0.3f;
    float m_fDepth = 0.0f;
    CLEAR_FLAGS m_eClearFlags = SOLID_COLOR;
    Color m_BackgroundColor = Color::Black();
    int m_iCullingMask = -1;
    std::shared_ptr<RenderTexture> m_TargetTexture;
    bool m_bCacheStillRenderers = false;

    // Runtime state.
    bool m_bListed = false;
    std::vector<Item> m_Items; // reused every frame
    StillCache m_Still;
    std::vector<uint64_t> m_Signatures, m_LastSignatures; // by place in the drawing order
    uint64_t m_uLastView = 0;
};

} // namespace pb
