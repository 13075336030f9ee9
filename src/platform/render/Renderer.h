#pragma once
// Base of everything a camera draws: a sorting order, a layer that cameras
// can leave out, a material, and a world-space bounding box. Cameras draw
// renderers by sorting order, then farthest first, then in creation order.
#include "platform/core/Behaviour.h"
#include "platform/math/Bounds.h"
#include "platform/render/Material.h"

#include <memory>
#include <vector>

namespace pb {

class Camera;
class RenderDevice;

// What a renderer needs to draw itself for one camera.
struct RenderContext {
    RenderDevice& device;
    Camera& camera;
    int width = 0, height = 0;  // of the target, in pixels
    // Target pixels (x right, y down) and the depth along the view of a world
    // point; false when it lies behind the camera's near plane.
    bool Project(Vec3 world, Vec2& target, float& depth) const;

private:
    friend class Camera;
    RenderContext(RenderDevice& d, Camera& c);
    Mat4 m_WorldToCamera;
    bool m_bOrtho = true;
    float m_fScaleX = 1, m_fScaleY = 1;  // camera units to half-target, per unit depth when perspective
    float m_fNear = 0.3f;
};

class Renderer : public Behaviour {
public:
    ~Renderer() override;

    int SortingOrder() const { return m_iSortingOrder; }
    void SetSortingOrder(int order) { m_iSortingOrder = order; }
    int Layer() const { return m_iLayer; }
    void SetLayer(int layer) { m_iLayer = layer; }

    // The material as authored, shared with other renderers.
    const std::shared_ptr<Material>& SharedMaterial() const { return m_Material; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own copy, made from the shared one on first use.
    Material& GetMaterial();
    // The colour the material multiplies by (white without a material).
    Color MaterialColor() const { return m_Material ? m_Material->color : Color::White(); }

    // World-space axis-aligned box of what is drawn.
    virtual Bounds GetBounds() const = 0;
    virtual void Draw(RenderContext& ctx) = 0;
    // What this renderer would draw, as a number that changes whenever the
    // drawing would (placement, picture, colour). A camera keeps the
    // renderers whose number holds still in a cached picture. The default
    // changes every call: a renderer that cannot tell is never cached.
    virtual uint64_t DrawSignature() const;

    // Every renderer that is enabled on an active object, in creation order.
    static const std::vector<Renderer*>& Enabled();

    static void Reflect(TypeBuilder<Renderer>& t);

protected:
    // The part of a signature every renderer shares: its world placement,
    // material colour, sorting order and identity.
    uint64_t PlacementSignature() const;
    void OnEnable() override;
    void OnDisable() override;

    // Authored.
    std::shared_ptr<Material> m_Material;
    int m_iSortingOrder = 0;
    int m_iLayer = 0;

private:
    // Runtime state.
    bool m_bOwnMaterial = false;
    bool m_bListed = false;
};

} // namespace pb
