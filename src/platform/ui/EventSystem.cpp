/*
 * Turns pointer events into calls on user-interface handlers. BeforeUpdate lays out the root
 * canvases, passes the frame's events one by one to Process, and then checks for a long press.
 * Process raycasts once per event and takes a button's press through Down, Move and Up, which find
 * their receivers by walking up from the object hit. The press states and the latest gesture are
 * file-level variables behind static methods, so there is one pointer state for the whole process
 * and nothing here locks it.
 */
#include "platform/ui/EventSystem.h"

#include "platform/app/Application.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/ui/CameraDisplay.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include <algorithm>
#include <cmath>

namespace pb {

namespace {

// After a release `held` is false and the object references are cleared, but position, times and
// gesture stay in `data` until the next press.
struct PressState {
    PointerEventData data;
    bool held = false;
};
// Indexed by the button's number; Process lets only 0 to 2 through.
PressState g_Press[3];
// The primary button's latest gesture and the frame it came on.
PointerEventData g_Gesture;
// The largest 64-bit value stands for "no gesture yet", as the frame counter will not reach it.
uint64_t g_uGestureFrame = ~uint64_t{0};

using Gesture = PointerEventData::Gesture;
// Frame times are sums of steps: a limit reached on the frame is reached.
constexpr double TIME_SLACK = 1e-6;

// The gesture is set on the live press before the copy is taken, so both carry it; later changes
// to the press do not reach the copy.
void NoteGesture(PointerEventData& e, Gesture g) {
    e.gesture = g;
    g_Gesture = e;
    g_uGestureFrame = Time::FrameCount();
}

// What the press comes to if it is let go now: a swipe, or nothing.
Gesture SwipeOf(const PointerEventData& e) {
    if (Time::TimeAsDouble() - e.pressTime > EventSystem::SWIPE_MAX_SECONDS + TIME_SLACK) return Gesture::None;
    const Vec2 d = e.position - e.pressPosition;
    const float across = std::abs(d.x), upDown = std::abs(d.y);
    const bool horizontal = across >= upDown;
    const float along = horizontal ? across : upDown, off = horizontal ? upDown : across;
    const float extent = static_cast<float>(horizontal ? Screen::Width() : Screen::Height());
    // On a 1000 x 800 screen, a release 120 pixels right and 60 up of the press has along = 120
    // (at least 100) and off = 60 (at most 69.6), so it is a swipe to the right. With 80 up
    // instead, it is too slanted and gives None.
    if (along < EventSystem::SWIPE_MIN_FRACTION * extent || off > EventSystem::SWIPE_MAX_SLANT * along)
        return Gesture::None;
    if (horizontal) return d.x < 0 ? Gesture::SwipeLeft : Gesture::SwipeRight;
    return d.y > 0 ? Gesture::SwipeUp : Gesture::SwipeDown; // y runs up the screen
}

// Canvases higher up this order are hit first.
struct CanvasRank {
    int kind;  // 2 overlay, 1 camera onto the screen, 0 camera into a texture
    float depth;
    int sortingOrder;
    size_t index;
    bool operator<(const CanvasRank& o) const {
        // The keys are compared in turn, so sorting order decides only between canvases of equal
        // kind and depth: a camera of depth 1 with order 0 beats depth 0 with order 5. The index
        // comes last so that no two canvases tie.
        if (kind != o.kind) return kind < o.kind;
        if (depth != o.depth) return depth < o.depth;
        if (sortingOrder != o.sortingOrder) return sortingOrder < o.sortingOrder;
        return index < o.index;
    }
};

// The last hit in drawing order below `go`, depth first.
void RaycastTree(GameObject* go, Vec3 o, Vec3 d, RaycastResult& hit) {
    // An inactive object ends the walk for its whole subtree, whereas a graphic that is disabled
    // or no raycast target is skipped alone and its children are still tried.
    if (!go->IsActiveInHierarchy()) return;
    for (auto& c : go->Components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->IsEnabled() || !g->IsRaycastTarget()) continue;
        const RectTransform* rt = g->GetRectTransform();
        Vec2 local;
        if (rt && RectTransformUtility::RayToLocalPoint(*rt, o, d, local) && g->Raycast(local)) {
            hit.gameObject = go;
            hit.graphic = g;
            hit.localPoint = local;
        }
    }
    const Transform& t = go->GetTransform();
    // Children come after the object's own graphics, and siblings in index order, so a later match
    // overwrites `hit` and the one drawn on top is left.
    for (int i = 0; i < t.ChildCount(); ++i) RaycastTree(t.GetChild(i)->GetGameObject(), o, d, hit);
}

template <class H> H* HandlerOn(GameObject* go) {
    if (!go || !go->IsActiveInHierarchy()) return nullptr;
    for (auto& c : go->Components())
        if (auto* h = dynamic_cast<H*>(c.get()); h && c->IsActiveAndEnabled()) return h;
    return nullptr;
}

// The nearest object from `go` upwards with a handler of the kind.
template <class H> GameObject* HandlerObject(GameObject* go) {
    for (Transform* t = go ? &go->GetTransform() : nullptr; t; t = t->Parent())
        if (HandlerOn<H>(t->GetGameObject())) return t->GetGameObject();
    return nullptr;
}

// Every handler of the kind on the object, each called once.
template <class H, class F> void Execute(GameObject* go, F&& call) {
    if (!go || !go->IsActiveInHierarchy()) return;
    const auto& cs = go->Components();
    // Indexing, with the size read again each round, keeps no iterator across the call; a handler
    // that adds a component could invalidate one.
    for (size_t i = 0; i < cs.size(); ++i)
        if (auto* h = dynamic_cast<H*>(cs[i].get()); h && cs[i]->IsActiveAndEnabled()) call(*h);
}

void Move(PressState& p, Vec2 pos, const RaycastResult& hit) {
    PointerEventData& e = p.data;
    // Must come before the position is overwritten, as it is measured from the previous one.
    e.delta = pos - e.position;
    e.position = pos;
    // Keeps the farthest distance, not the present one: a pointer that strays 12 pixels and comes
    // back can no longer make a long press.
    e.travel = std::max(e.travel, Vec2::Distance(pos, e.pressPosition));
    e.pointerCurrent = hit.gameObject;
    e.enterEventCamera = hit.camera;
    GameObject* drag = e.pointerDrag.Get();
    // With no drag handler the press stays eligible, so it may wander and still click if released
    // over the same handler object.
    if (!drag) return;
    if (!e.dragging && Vec2::Distance(pos, e.pressPosition) >= EventSystem::DRAG_THRESHOLD) {
        e.dragging = true;
        Execute<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.OnBeginDrag(e); });
    }
    // The move that starts a drag falls through to here, so OnBeginDrag and OnDrag both come from
    // that one event.
    if (!e.dragging || e.delta == Vec2{}) return;
    // A drag takes the press from any other object: it will not be clicked.
    if (GameObject* press = e.pointerPress.Get(); press && press != drag) {
        Execute<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.OnPointerUp(e); });
        e.eligibleForClick = false;
        // Cleared so that Up does not send this object a second OnPointerUp.
        e.pointerPress = nullptr;
    }
    Execute<DragHandler>(drag, [&](DragHandler& h) { h.OnDrag(e); });
}

void Down(PressState& p, PointerEventData::InputButton button, Vec2 pos, const RaycastResult& hit) {
    PointerEventData& e = p.data;
    // A fresh record drops the last press's gesture, travel and flags; a leftover gesture would
    // block a new one.
    e = PointerEventData{};
    e.button = button;
    e.position = e.pressPosition = pos;
    e.eligibleForClick = true;
    e.pointerCurrent = e.rawPointerPress = hit.gameObject;
    e.pressEventCamera = e.enterEventCamera = hit.camera;
    p.held = true;
    GameObject* press = HandlerObject<PointerDownHandler>(hit.gameObject);
    // A click handler is looked for only when nothing upwards handles the press itself. Up then
    // clicks this object only if it is also the nearest click handler above the release point.
    if (!press) press = HandlerObject<PointerClickHandler>(hit.gameObject);
    e.pointerPress = press;
    e.pointerDrag = HandlerObject<DragHandler>(hit.gameObject);
    e.clickCount = 1;
    e.pressTime = Time::TimeAsDouble();
    Execute<PointerDownHandler>(press, [&](PointerDownHandler& h) { h.OnPointerDown(e); });
}

void Up(PressState& p, Vec2 pos, const RaycastResult& hit) {
    PointerEventData& e = p.data;
    // A release away from the last known position counts as a move first, so travel and dragging
    // are up to date before the swipe and the click are judged.
    if (!(pos == e.position)) Move(p, pos, hit);
    e.pointerCurrent = hit.gameObject;
    e.enterEventCamera = hit.camera;
    if (e.button == PointerEventData::InputButton::Left && e.gesture == Gesture::None)
        if (const Gesture swipe = SwipeOf(e); swipe != Gesture::None) NoteGesture(e, swipe);
    // Read after Move, which may have taken the press away in favour of a drag.
    GameObject* press = e.pointerPress.Get();
    Execute<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.OnPointerUp(e); });
    // The click handler is looked up after OnPointerUp has run, so an object that deactivates
    // itself there gets no click.
    if (press && e.eligibleForClick && HandlerObject<PointerClickHandler>(hit.gameObject) == press)
        Execute<PointerClickHandler>(press, [&](PointerClickHandler& h) { h.OnPointerClick(e); });
    if (GameObject* drag = e.pointerDrag.Get(); drag && e.dragging)
        Execute<EndDragHandler>(drag, [&](EndDragHandler& h) { h.OnEndDrag(e); });
    p.held = false;
    e.pointerPress = e.rawPointerPress = e.pointerDrag = nullptr;
    e.dragging = false;
    e.eligibleForClick = false;
}

bool ScreenPointOf(GameObject* go, Vec2& screen, std::string& error) {
    const RectTransform* rt = go ? go->GetComponent<RectTransform>() : nullptr;
    // A null `go` also ends here, which is why the code below can dereference it.
    if (!rt) {
        error = "\"" + (go ? go->Name() : std::string("?")) + "\" is not a user-interface object";
        return false;
    }
    Canvas* canvas = nullptr;
    // The walk goes on to the top and keeps the last enabled canvas found, which is the outermost
    // one.
    for (Transform* t = &go->GetTransform(); t; t = t->Parent())
        if (Canvas* c = t->GetGameObject()->GetComponent<Canvas>(); c && c->IsEnabled()) canvas = c;
    if (!canvas) {
        error = "\"" + go->Name() + "\" is on no canvas";
        return false;
    }
    // Brings the rectangles up to date before the centre is read, as the hook may be called after
    // something has moved or been resized.
    canvas->UpdateLayout();
    const Rect r = rt->GetRect();
    screen = RectTransformUtility::WorldToScreenPoint(canvas->EventCamera(),
                                                      go->GetTransform().TransformPoint(Vec3{r.Center(), 0}));
    return true;
}

} // namespace

bool EventSystem::Raycast(Vec2 screen, RaycastResult& hit) {
    hit = RaycastResult{};
    bool found = false;
    CanvasRank best{};
    const auto& canvases = Canvas::Enabled();
    for (size_t i = 0; i < canvases.size(); ++i) {
        Canvas* c = canvases[i];
        // Nested canvases are skipped because the walk from their root canvas covers them.
        if (!c->IsActiveAndEnabled() || !c->IsRootCanvas()) continue;
        Camera* cam = c->EventCamera();
        if (cam && !cam->IsActiveAndEnabled()) continue;
        Vec2 px;
        // A camera drawing into a texture can be hit only where the screen point maps into its
        // picture; `px` itself is not used further.
        if (cam && cam->TargetTexture() && !CameraDisplay::ScreenToCameraPixel(*cam, screen, px)) continue;
        const CanvasRank rank{!cam ? 2 : cam->TargetTexture() ? 0 : 1, cam ? cam->Depth() : 0.0f, c->SortingOrder(), i};
        if (found && rank < best) continue;
        Vec3 o, d;
        RectTransformUtility::ScreenPointToRay(cam, screen, o, d);
        RaycastResult h;
        RaycastTree(c->GetGameObject(), o, d, h);
        // A canvas without a hit leaves `best` alone, so the pointer passes through its empty
        // areas to canvases below.
        if (!h.gameObject) continue;
        h.canvas = c;
        h.camera = cam;
        hit = h;
        best = rank;
        found = true;
    }
    return found;
}

bool EventSystem::IsPointerOverGameObject() {
    RaycastResult hit;
    return Raycast(Input::MousePosition(), hit);
}

void EventSystem::UpdateLayouts() {
    for (Canvas* c : Canvas::Enabled())
        if (c->IsActiveAndEnabled() && c->IsRootCanvas()) c->UpdateLayout();
}

void EventSystem::Process(const InputEvent& ev) {
    using T = InputEvent::Type;
    if (ev.type != T::PointerDown && ev.type != T::PointerUp && ev.type != T::PointerMove) return;
    RaycastResult hit;
    Raycast(ev.position, hit);
    if (ev.type == T::PointerMove) {
        // A move names no button, so every button held down follows it.
        for (PressState& p : g_Press)
            if (p.held) Move(p, ev.position, hit);
        return;
    }
    if (ev.button < 0 || ev.button > 2) return;
    PressState& p = g_Press[ev.button];
    if (ev.type == T::PointerDown) {
        if (p.held) Up(p, p.data.position, hit);  // a release the device never sent
        Down(p, static_cast<PointerEventData::InputButton>(ev.button), ev.position, hit);
    } else if (p.held) {
        Up(p, ev.position, hit);
    }
}

const PointerEventData& EventSystem::PointerState(PointerEventData::InputButton b) {
    return g_Press[static_cast<int>(b)].data;
}

// The pointer refers to shared storage that the next gesture overwrites; copy the data to keep it.
const PointerEventData* EventSystem::FrameGesture() {
    return g_uGestureFrame == Time::FrameCount() ? &g_Gesture : nullptr;
}

void EventSystem::ResetState() {
    for (PressState& p : g_Press) p = PressState{};
    g_Gesture = PointerEventData{};
    g_uGestureFrame = ~uint64_t{0};
}

void EventSystem::Init(const EngineConfig&) {
    ResetState();
    ScriptHooks::screenPointOf = ScreenPointOf;
}

void EventSystem::Shutdown() {
    ScriptHooks::screenPointOf = nullptr;
    ResetState();
}

void EventSystem::BeforeUpdate() {
    // Layout comes first because the raycasts test against the rectangles it sets.
    UpdateLayouts();
    const InputEvent* events = Input::FrameEventsBegin();
    for (size_t i = 0; i < Input::FrameEventCount(); ++i) Process(events[i]);
    // A press held still becomes a long press on the first frame it has lasted long enough.
    PressState& primary = g_Press[static_cast<int>(PointerEventData::InputButton::Left)];
    PointerEventData& e = primary.data;
    // Checked after the events, so a release in this same frame rules it out, and the gesture test
    // lets it happen once per press. With the slack, 0.9999995 seconds already counts as 1.
    if (primary.held && e.gesture == Gesture::None && e.travel < DRAG_THRESHOLD &&
        Time::TimeAsDouble() - e.pressTime >= LONG_PRESS_SECONDS - TIME_SLACK)
        NoteGesture(e, Gesture::LongPress);
}

PB_REGISTER_SYSTEM(EventSystem, 40)

} // namespace pb
