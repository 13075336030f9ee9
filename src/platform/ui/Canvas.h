#pragma once
// The root of a user interface: a rectangle that fills the screen (drawn over
// every camera) or the view of a camera at a plane in front of it (drawn after
// that camera's renderers, into the camera's target texture when it has one),
// or that stands in the world as authored and is drawn by a camera. Layout
// units are the reference resolution's: with a reference of 16 x 9 a 16:9
// target is exactly 16 x 9 units wide and high, whatever its pixel size.
// Children are drawn in hierarchy order; canvases with a higher sorting order
// are drawn, and hit, above the others.
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/data/EnumTable.h"
#include "platform/math/Vec.h"

#include <vector>

namespace pb {

class Camera;
class RectTransform;

class Canvas final : public Behaviour {
public:
    PB_ENUM(RENDER_MODE, SCREEN_SPACE_OVERLAY, SCREEN_SPACE_CAMERA, WORLD_SPACE, RENDER_MODE_MAX)

    ~Canvas() override;

    void SetRenderMode(RENDER_MODE m) { m_eRenderMode = m; }
    Camera* WorldCamera() const;
    void SetWorldCamera(Camera* c);
    float PlaneDistance() const { return m_fPlaneDistance; }
    void SetPlaneDistance(float d) { m_fPlaneDistance = d; }
    int SortingOrder() const { return m_iSortingOrder; }
    void SetSortingOrder(int o) { m_iSortingOrder = o; }
    // Zero: one layout unit is one pixel.
    void SetReferenceResolution(Vec2 r) { m_ReferenceResolution = r; }
    // 0 scales by width, 1 by height, between them geometrically.
    void SetMatchWidthOrHeight(float m) { m_fMatchWidthOrHeight = m; }

    // The camera whose screen points reach this canvas: none for an overlay.
    Camera* EventCamera() const;
    // Target pixels per layout unit.
    float ScaleFactor() const;
    // Pixel size of what it is drawn into (the screen or the camera's target).
    Vec2 TargetSize() const;
    // A canvas below another canvas is part of that one.
    bool IsRootCanvas() const;
    RectTransform* GetRectTransform() const;

    // Sizes and places the root rectangle for the screen or camera as they are
    // now, then every rectangle below it.
    void UpdateLayout();

    // Every enabled canvas on an active object, in the order they came.
    static const std::vector<Canvas*>& Enabled();

    void Awake() override;
    static void Reflect(TypeBuilder<Canvas>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Drive(RectTransform& rt);

    // Authored.
    RENDER_MODE m_eRenderMode = SCREEN_SPACE_OVERLAY;
    Ref<Camera> m_Camera;
    float m_fPlaneDistance = 10.0f;
    int m_iSortingOrder = 0;
    Vec2 m_ReferenceResolution{};
    float m_fMatchWidthOrHeight = 0.5f;

    // Runtime state.
    bool m_bListed = false;
};

} // namespace pb
