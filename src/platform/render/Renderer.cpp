/*
 * Holds what renderers share: projecting world points to target pixels, the list of enabled
 * renderers, the material and the signatures that tell whether a drawing has changed. A context
 * takes its camera's matrix and scales once when it is made, so later camera changes do not reach
 * it.
 */
#include "platform/render/Renderer.h"

#include "platform/render/detail/EnabledList.h"

#include "platform/data/Reflect.h"
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

namespace pb {

RenderContext::RenderContext(RenderDevice& d, Camera& c)
    : device(d), camera(c), width(c.PixelWidth()), height(c.PixelHeight()), m_WorldToCamera(c.WorldToCameraMatrix()),
      m_bOrtho(c.IsOrthographic()), m_fNear(c.NearClipPlane()) {
    const Vec2 half = c.HalfExtent();
    // Pixels per camera unit: 800 pixels over a half extent of 4 give 100. An empty extent gives 0
    // instead of a division by zero.
    m_fScaleX = half.x > 0 ? static_cast<float>(width) * 0.5f / half.x : 0.0f;
    m_fScaleY = half.y > 0 ? static_cast<float>(height) * 0.5f / half.y : 0.0f;
}

bool RenderContext::Project(Vec3 world, Vec2& target, float& depth) const {
    const Vec3 c = m_WorldToCamera.MultiplyPoint(world);
    depth = c.z;
    float sx = m_fScaleX, sy = m_fScaleY;
    // Only perspective rejects points and divides by depth. With width 800 and scale 100, c.x = 2
    // lands at 600 in orthographic view, but at 450 in perspective at depth 4. On false, depth is
    // set and target is left as it was.
    if (!m_bOrtho) {
        if (c.z < m_fNear) return false;
        sx /= c.z;
        sy /= c.z;
    }
    target = {static_cast<float>(width) * 0.5f + c.x * sx, static_cast<float>(height) * 0.5f - c.y * sy};
    return true;
}

// Inside a destructor this call reaches Renderer's own OnDisable, never an override.
Renderer::~Renderer() { OnDisable(); }

void Renderer::OnEnable() { EnabledList<Renderer>::Add(this, m_bListed); }
void Renderer::OnDisable() { EnabledList<Renderer>::Remove(this, m_bListed); }
const std::vector<Renderer*>& Renderer::Enabled() { return EnabledList<Renderer>::Items(); }

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    m_Material = std::move(m);
    m_bOwnMaterial = false;
}

Material& Renderer::GetMaterial() {
    // Clones once, so edits here do not alter the shared material. SetSharedMaterial clears the
    // flag, and the next call clones again; do not keep the returned reference across that.
    if (!m_bOwnMaterial) {
        m_Material = m_Material ? m_Material->Clone() : Material::Create();
        m_bOwnMaterial = true;
    }
    return *m_Material;
}

void Renderer::Reflect(TypeBuilder<Renderer>& t) {
    t.Field("m_Material", &Renderer::m_Material, "The material drawn with")
        .Field("m_iSortingOrder", &Renderer::m_iSortingOrder, "Draw order within its layer: lower first")
        .Field("m_iLayer", &Renderer::m_iLayer, "The layer cameras pick by their culling mask");
}

PB_REGISTER_TYPE(Renderer)

} // namespace pb

namespace pb {

uint64_t Renderer::DrawSignature() const {
    static uint64_t s_Counter = 0;
    return ++s_Counter * 0x9E3779B97F4A7C15ull;
}

uint64_t Renderer::PlacementSignature() const {
    const Mat4 m = GetTransform().LocalToWorldMatrix();
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    mix(m.m, sizeof m.m);
    const Color c = MaterialColor();
    mix(&c, sizeof c);
    mix(&m_iSortingOrder, sizeof m_iSortingOrder);
    // The address keeps two renderers with equal placement and colour from sharing a signature.
    const Renderer* self = this;
    mix(&self, sizeof self);
    return h;
}

} // namespace pb
