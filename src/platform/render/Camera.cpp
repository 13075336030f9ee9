/*
 * Draws the enabled renderers as one camera sees them and converts points between world, viewport
 * and screen. RenderWith chooses the target, then DrawView filters and sorts the renderers,
 * clears, draws them and runs the camera hook last. When caching is on, DrawFromStillCache may
 * stand in for the clear and the first renderers of the sorted list, so it relies on m_Items being
 * sorted already. The signatures and view hash it keeps from one frame to the next decide whether
 * its picture still holds.
 */
#include "platform/render/Camera.h"

#include "platform/render/detail/EnabledList.h"

#include "platform/app/Application.h"
#include "platform/data/Reflect.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pb {

// The enabled list holds raw pointers, so a camera has to leave it before its memory goes.
Camera::~Camera() { OnDisable(); }

void Camera::OnEnable() { EnabledList<Camera>::Add(this, m_bListed); }
void Camera::OnDisable() { EnabledList<Camera>::Remove(this, m_bListed); }
const std::vector<Camera*>& Camera::Enabled() { return EnabledList<Camera>::Items(); }

int Camera::PixelWidth() const { return m_TargetTexture ? m_TargetTexture->Width() : Screen::Width(); }
int Camera::PixelHeight() const { return m_TargetTexture ? m_TargetTexture->Height() : Screen::Height(); }
// A target without height gives 1, which avoids a division by zero.
float Camera::Aspect() const {
    const int h = PixelHeight();
    return h > 0 ? static_cast<float>(PixelWidth()) / static_cast<float>(h) : 1.0f;
}

Vec2 Camera::HalfExtent() const {
    const float halfHeight =
        m_bOrthographic ? m_fOrthographicSize
                        : std::tan(m_fFieldOfView * 0.5f * std::numbers::pi_v<float> / 180.0f);
    return {halfHeight * Aspect(), halfHeight};
}

Mat4 Camera::WorldToCameraMatrix() const {
    // Scale does not change what a camera sees.
    return Mat4::TRS(GetTransform().Position(), GetTransform().Rotation(), Vec3::One()).AffineInverse();
}

// The target spans 0 to 1 on both axes with the view's centre at 0.5. With an orthographic size of
// 5, a point 2.5 above the centre gives 0.5 + 0.5 * 2.5 / 5 = 0.75. In perspective a point at
// depth 0 cannot be divided by its depth and lands on the centre. The depth is passed out in z
// because the way back needs it.
Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    const Vec3 c = WorldToCameraMatrix().MultiplyPoint(world);
    const Vec2 half = HalfExtent();
    const float k = m_bOrthographic ? 1.0f : (c.z != 0 ? 1.0f / c.z : 0.0f);
    return {0.5f + 0.5f * c.x * k / half.x, 0.5f + 0.5f * c.y * k / half.y, c.z};
}

// Undoes WorldToViewportPoint, with z as the depth along the view. In perspective the offset grows
// with z, so z = 0 gives the camera's own position whatever x and y are.
Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
    const Vec2 half = HalfExtent();
    const float k = m_bOrthographic ? 1.0f : v.z;
    const Vec3 c{(v.x - 0.5f) * 2.0f * half.x * k, (v.y - 0.5f) * 2.0f * half.y * k, v.z};
    return Mat4::TRS(GetTransform().Position(), GetTransform().Rotation(), Vec3::One()).MultiplyPoint(c);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(PixelWidth()), v.y * static_cast<float>(PixelHeight()), v.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
    const float w = static_cast<float>(PixelWidth()), h = static_cast<float>(PixelHeight());
    // A target of zero width or height yields 0 on that axis instead of dividing by zero.
    return ViewportToWorldPoint({w > 0 ? s.x / w : 0, h > 0 ? s.y / h : 0, s.z});
}

void Camera::Render() {
    if (RenderDevice* d = RenderSystem::Device()) RenderWith(*d);
}

void Camera::RenderWith(RenderDevice& device) {
    Texture* target = nullptr;
    if (m_TargetTexture) {
        target = m_TargetTexture->GetTexture(device);
        // When the target gives no texture the draw is skipped; going on with a null target would
        // paint the screen instead.
        if (!target) return;
    }
    if (target) {
        device.TrackTarget(*target);
        // Lives to the end of the block, so the whole of DrawView runs inside it.
        RenderDevice::TargetScope into(device, *target);
        // Cleared to an opaque colour, the texture stays opaque whatever is
        // blended onto it; then showing it needs no blending, which in the
        // software renderer is about three times cheaper.
        if (m_eClearFlags == SOLID_COLOR) target->SetOpaque(Color::ToByte(m_BackgroundColor.a) == 255);
        DrawView(device);
    } else {
        device.SetTarget(nullptr);
        DrawView(device);
    }
}

void Camera::DrawView(RenderDevice& device) {
    RenderContext ctx(device, *this);
    m_Items.clear();
    // Counts every listed renderer, skipped ones too. Only the relative order matters, as the last
    // tie-break in the sort.
    size_t seq = 0;
    for (Renderer* r : Renderer::Enabled()) {
        ++seq;
        if (!r->IsActiveAndEnabled()) continue;
        const int layer = r->Layer();
        // The range test comes first because shifting by a negative amount or by 32 and more is
        // undefined. A mask of 5 has bits 0 and 2 set and so admits layers 0 and 2; the default of
        // -1 admits all 32.
        if (layer < 0 || layer > 31 || !(static_cast<unsigned>(m_iCullingMask) & (1u << layer))) continue;
        Vec2 unused;
        float d = 0;
        // Only the depth is wanted. The result is ignored, so a renderer stays in the list even
        // when its own position does not project.
        ctx.Project(r->GetTransform().Position(), unused, d);
        m_Items.push_back({r, d, seq});
    }
    // Lower sorting order first, then the farther renderer, then the place in the enabled list.
    // std::sort is not stable, so without the sequence equal renderers could swap places between
    // frames, which would flicker and break the still prefix.
    std::sort(m_Items.begin(), m_Items.end(), [](const Item& a, const Item& b) {
        if (a.renderer->SortingOrder() != b.renderer->SortingOrder())
            return a.renderer->SortingOrder() < b.renderer->SortingOrder();
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.sequence < b.sequence;
    });
    // A cached picture of the still renderers covers the clear as well.
    const int first = m_bCacheStillRenderers ? DrawFromStillCache(device) : 0;
    if (first == 0 && m_eClearFlags == SOLID_COLOR) device.Clear(m_BackgroundColor);
    for (size_t i = static_cast<size_t>(first); i < m_Items.size(); ++i) m_Items[i].renderer->Draw(ctx);
    RenderSystem::RunCameraHook(*this, ctx);
}

// Hashes, byte by byte, the things besides the renderers that shape the picture: camera placement,
// lens, clear colour, and the target's size and generation. The clear flags are left out because
// DrawFromStillCache tests them itself.
uint64_t Camera::ViewSignature(const RenderDevice& device) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    const Mat4 v = WorldToCameraMatrix();
    mix(v.m, sizeof v.m);
    const float params[] = {m_fOrthographicSize, m_fFieldOfView, m_fNearClipPlane, m_bOrthographic ? 1.0f : 0.0f};
    mix(params, sizeof params);
    mix(&m_BackgroundColor, sizeof m_BackgroundColor);
    const int size[] = {device.TargetWidth(), device.TargetHeight()};
    mix(size, sizeof size);
    const uint32_t gen = device.TargetGeneration();
    mix(&gen, sizeof gen);
    return h;
}

// The renderers at the front of the drawing order whose signatures have not
// changed are drawn from a cached picture (the clear colour and those
// renderers); the picture is redrawn once a longer still prefix has held for
// two frames. Returns how many renderers the picture stands for.
int Camera::DrawFromStillCache(RenderDevice& device) {
    constexpr int MIN_CACHED = 32; // below this, a copy of the whole target is not worth it
    StillCache& c = m_Still;
    // A frame is drawn twice (RenderDevice.h); the second time decides nothing anew.
    if (device.InFrame() && c.frame == device.FrameNumber()) {
        if (!c.valid) return 0;
        device.DrawTexture(c.texture, Rect(0, 0, static_cast<float>(c.texture.Width()), static_cast<float>(c.texture.Height())));
        return c.count;
    }
    // Recorded before any of the returns below, so that a second pass in the same frame takes the
    // branch above and does not count as another still frame.
    if (device.InFrame()) c.frame = device.FrameNumber();
    const size_t n = m_Items.size();
    m_Signatures.resize(n);
    for (size_t i = 0; i < n; ++i) m_Signatures[i] = m_Items[i].renderer->DrawSignature();
    const uint64_t view = ViewSignature(device);
    // Length of the unchanged run at the front of the drawing order. It ends at the first
    // difference, since a renderer behind a changed one cannot be in a picture drawn beneath it. A
    // changed view makes it 0.
    size_t still = 0;
    if (view == m_uLastView)
        while (still < n && still < m_LastSignatures.size() && m_Signatures[still] == m_LastSignatures[still]) ++still;
    m_uLastView = view;
    // Swapped only after the comparison; the old buffer is reused for the next frame's signatures.
    m_LastSignatures.swap(m_Signatures);

    const bool opaqueClear = m_eClearFlags == SOLID_COLOR && m_BackgroundColor.a >= 1.0f;
    // The picture includes the clear and is drawn as opaque, so it would hide what a camera that
    // does not clear, or clears to a translucent colour, must leave showing.
    if (!opaqueClear) {
        c.valid = false;
        return 0;
    }
    // One changed renderer inside the picture is enough to drop it, as is a new view or a texture
    // the device no longer owns.
    if (c.valid && (c.view != view || static_cast<size_t>(c.count) > still || !device.Owns(c.texture))) c.valid = false;
    // With nothing moving, the first frame has no earlier view to match and gives 0, the second
    // gives 1 and the third gives 2, which allows the picture to be drawn.
    c.stableFor = still >= static_cast<size_t>(MIN_CACHED) ? c.stableFor + 1 : 0;
    // A valid picture is redrawn only for a gain of at least MIN_CACHED renderers: one that holds
    // 40 stays until 72 are still.
    const bool grow = c.stableFor >= 2 && static_cast<int>(still) >= MIN_CACHED &&
                      (!c.valid || static_cast<int>(still) >= c.count + MIN_CACHED);
    if (grow) {
        const int w = device.TargetWidth(), h = device.TargetHeight();
        if (c.texture.Width() != w || c.texture.Height() != h || !device.Owns(c.texture))
            c.texture = device.CreateTexture(w, h, Texture::Kind::Target);
        {
            // This scope has to close before the picture is drawn below, because until then the
            // picture is itself the target.
            RenderDevice::TargetScope into(device, c.texture);
            device.Clear(m_BackgroundColor);
            RenderContext cacheCtx(device, *this);
            for (size_t i = 0; i < still; ++i) m_Items[i].renderer->Draw(cacheCtx);
        }
        c.texture.SetOpaque(true);
        c.valid = true;
        c.count = static_cast<int>(still);
        c.view = view;
    }
    // Returning 0 makes DrawView clear and draw the whole list itself.
    if (!c.valid) return 0;
    device.DrawTexture(c.texture, Rect(0, 0, static_cast<float>(c.texture.Width()), static_cast<float>(c.texture.Height())));
    return c.count;
}

// Lists the authored fields only; the cache, the signatures and the listed flag are rebuilt at run
// time.
void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Describe("A camera that draws the scene or a canvas")
        .Field("m_bOrthographic", &Camera::m_bOrthographic, "Orthographic (true) or perspective")
        .Field("m_fOrthographicSize", &Camera::m_fOrthographicSize,
               "Half the view's height in world units (orthographic)")
        .Field("m_fFieldOfView", &Camera::m_fFieldOfView, "Vertical field of view in degrees (perspective)")
        .Field("m_fNearClipPlane", &Camera::m_fNearClipPlane, "The nearest distance drawn")
        .Field("m_fDepth", &Camera::m_fDepth, "Draw order among cameras: lower first")
        .Field("m_eClearFlags", &Camera::m_eClearFlags, "What the camera clears before drawing")
        .Field("m_BackgroundColor", &Camera::m_BackgroundColor, "The colour it clears to")
        .Field("m_iCullingMask", &Camera::m_iCullingMask, "Which layers it draws (a bit per layer)")
        .Field("m_TargetTexture", &Camera::m_TargetTexture, "A render texture to draw into instead of the screen")
        .Field("m_bCacheStillRenderers", &Camera::m_bCacheStillRenderers,
               "Draws what does not move once and reuses it");
}

PB_REGISTER_TYPE(Camera)

} // namespace pb
