/*
 * Sizes and places the rectangle of a root canvas so that it exactly covers its target: the
 * screen, or the view of its camera at the plane distance. UpdateLayout decides whether the canvas
 * drives its rectangle, and Drive does the work from TargetSize and ScaleFactor, the screen pixels
 * or camera pixels that one layout unit takes. Enabled canvases also stand in a static list, which
 * enabling, disabling and destruction keep up to date.
 */
#include "platform/ui/Canvas.h"

#include "platform/app/Application.h"
#include "platform/data/Reflect.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pb {

namespace {
std::vector<Canvas*>& EnabledList() {
    static std::vector<Canvas*> list;
    return list;
}
float SafeDiv(float a, float b) { return b != 0 ? a / b : 0.0f; }
} // namespace

Canvas::~Canvas() { OnDisable(); }

// The rectangle must not keep a pointer to a canvas that is going away.
void Canvas::OnDestroy() {
    if (RectTransform* rt = GetRectTransform()) rt->SetDriver(nullptr);
}

void Canvas::OnEnable() {
    if (!m_bListed) {
        EnabledList().push_back(this);
        m_bListed = true;
    }
    UpdateLayout();
}

void Canvas::OnDisable() {
    // The flag lets the destructor call this again without harm, and ensures that the find below
    // succeeds: erasing at end() would be undefined.
    if (!m_bListed) return;
    auto& l = EnabledList();
    l.erase(std::find(l.begin(), l.end(), this));
    m_bListed = false;
}

void Canvas::Awake() {
    // A canvas always has a rectangle, given in data or not.
    if (!GetRectTransform()) GetGameObject()->AddComponent<RectTransform>();
    UpdateLayout();
}

const std::vector<Canvas*>& Canvas::Enabled() { return EnabledList(); }

RectTransform* Canvas::GetRectTransform() const { return GetComponent<RectTransform>(); }

// Disabled canvases above do not count, so a canvas nested in one acts as a root.
bool Canvas::IsRootCanvas() const {
    for (Transform* p = GetTransform().Parent(); p; p = p->Parent()) {
        Canvas* c = p->GetGameObject()->GetComponent<Canvas>();
        if (c && c->IsEnabled()) return false;
    }
    return true;
}

Camera* Canvas::WorldCamera() const { return m_Camera.Get(); }
void Canvas::SetWorldCamera(Camera* c) { m_Camera = c; }

// Null for an overlay even when a camera is set. A canvas in another mode with no camera also gets
// null, and is then measured against the screen.
Camera* Canvas::EventCamera() const {
    if (m_eRenderMode == SCREEN_SPACE_OVERLAY) return nullptr;
    return m_Camera.Get();
}

Vec2 Canvas::TargetSize() const {
    if (const Camera* c = EventCamera())
        return {static_cast<float>(c->PixelWidth()), static_cast<float>(c->PixelHeight())};
    return {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

float Canvas::ScaleFactor() const {
    if (m_eRenderMode == WORLD_SPACE) return 1.0f;
    if (m_ReferenceResolution.x <= 0 || m_ReferenceResolution.y <= 0) return 1.0f;
    const Vec2 t = TargetSize();
    if (t.x <= 0 || t.y <= 0) return 1.0f;
    const float m = std::clamp(m_fMatchWidthOrHeight, 0.0f, 1.0f);
    const float rw = t.x / m_ReferenceResolution.x, rh = t.y / m_ReferenceResolution.y;
    // Exact where it can be, so that whole layout units land on whole pixels.
    if (rw == rh || m == 0) return rw;
    if (m == 1) return rh;
    // A weighted geometric mean: ratios of 4 and 1 with a match of 0.5 give 2 * 1 = 2.
    return std::pow(rw, 1 - m) * std::pow(rh, m);
}

void Canvas::UpdateLayout() {
    RectTransform* rt = GetRectTransform();
    if (!rt) return;
    if (IsRootCanvas() && m_eRenderMode != WORLD_SPACE) Drive(*rt);
    else rt->SetDriver(nullptr);
    rt->SyncTree();
}

void Canvas::Drive(RectTransform& rt) {
    // The driver is taken off while the anchors, pivot and size are written, and put back after
    // them.
    rt.SetDriver(nullptr);
    const float s = ScaleFactor();
    const Vec2 px = TargetSize();
    rt.SetAnchors({0, 0});
    rt.SetPivot({0.5f, 0.5f});
    // The target's size in layout units: 1920 pixels at a scale of 2 make 960 units.
    rt.SetSizeDelta({SafeDiv(px.x, s), SafeDiv(px.y, s)});
    rt.SetDriver(this);

    Transform& t = GetTransform();
    const Transform* parent = t.Parent();
    const Vec3 ps = parent ? parent->LossyScale() : Vec3::One();
    // Dividing by the parent's scale cancels it, so the canvas ends up at k in the world; a parent
    // axis of zero gives 0 instead of infinity.
    auto setScale = [&](float k) { t.SetLocalScale({SafeDiv(k, ps.x), SafeDiv(k, ps.y), SafeDiv(k, ps.z)}); };
    const Camera* cam = EventCamera();
    if (!cam) {
        // World units are screen pixels.
        t.SetPosition({px.x * 0.5f, px.y * 0.5f, 0});
        t.SetRotation(Quat::Identity());
        setScale(s);
        return;
    }
    const Transform& ct = cam->GetTransform();
    const Quat r = ct.Rotation();
    const float d = m_fPlaneDistance;
    t.SetPosition(ct.Position() + r * Vec3{0, 0, d});
    t.SetRotation(r);
    // Half the height of the camera's view where the canvas lies. A perspective view grows with
    // the distance, an orthographic one does not.
    const float halfHeight = cam->IsOrthographic()
                                 ? cam->OrthographicSize()
                                 : d * std::tan(cam->FieldOfView() * 0.5f * std::numbers::pi_v<float> / 180.0f);
    // World units per pixel times pixels per layout unit. With an orthographic size of 5, 1080
    // pixels and a scale of 2, a canvas 540 units high becomes 540 * 2 * 10 / 1080 = 10 world
    // units, the full view.
    setScale(s * SafeDiv(2.0f * halfHeight, px.y));
}

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Describe("A user-interface canvas: the root of layout rectangles drawn on the screen or by a camera")
        .Field("m_eRenderMode", &Canvas::m_eRenderMode, "Drawn over the screen, or by a camera")
        .Field("m_Camera", &Canvas::m_Camera, "The camera that draws it (camera mode)")
        .Field("m_fPlaneDistance", &Canvas::m_fPlaneDistance, "How far in front of the camera it lies")
        .Field("m_iSortingOrder", &Canvas::m_iSortingOrder, "Draw order among canvases: lower first")
        .Field("m_ReferenceResolution", &Canvas::m_ReferenceResolution, "The size in layout units it is laid out for")
        .Field("m_fMatchWidthOrHeight", &Canvas::m_fMatchWidthOrHeight, "Scales by width (0) or height (1) or between");
}

PB_REGISTER_TYPE(Canvas)

} // namespace pb
