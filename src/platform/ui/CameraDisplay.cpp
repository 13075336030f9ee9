/*
 * Maps points between the screen and a camera's own pixels through the rectangle where its picture
 * is shown. Both conversions ask ScreenRect, which looks for a rectangle given by SetScreenRect
 * and otherwise fits the texture to the screen. The given rectangles sit in one static list shared
 * by the functions here.
 */
#include "platform/ui/CameraDisplay.h"

#include "platform/app/Application.h"
#include "platform/core/Ref.h"
#include "platform/render/Camera.h"

#include <algorithm>
#include <vector>

namespace pb {

namespace {
struct Entry {
    Ref<Camera> camera;
    Rect screen;
};
std::vector<Entry>& Entries() {
    static std::vector<Entry> e;
    return e;
}
Entry* Find(const Camera& c) {
    for (Entry& e : Entries())
        if (e.camera == &c) return &e;
    return nullptr;
}
} // namespace

Rect CameraDisplay::ScreenRect(const Camera& camera) {
    const float sw = static_cast<float>(Screen::Width()), sh = static_cast<float>(Screen::Height());
    if (!camera.TargetTexture()) return {0, 0, sw, sh};
    if (const Entry* e = Find(camera)) return e->screen;
    const float tw = static_cast<float>(camera.PixelWidth()), th = static_cast<float>(camera.PixelHeight());
    if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return {0, 0, sw, sh};
    // The smaller ratio keeps the whole picture visible. An 800x600 texture on a 1920x1080 screen
    // gets min(2.4, 1.8) = 1.8, so it covers 1440x1080 from x = 240.
    const float k = std::min(sw / tw, sh / th);
    const float w = tw * k, h = th * k;
    return {(sw - w) * 0.5f, (sh - h) * 0.5f, w, h};
}

void CameraDisplay::SetScreenRect(const Camera& camera, Rect screen) {
    auto& es = Entries();
    // Entries whose camera is gone are dropped here, so that they do not pile up.
    es.erase(std::remove_if(es.begin(), es.end(), [](const Entry& e) { return !e.camera; }), es.end());
    if (Entry* e = Find(camera)) e->screen = screen;
    else es.push_back({const_cast<Camera*>(&camera), screen});
}

void CameraDisplay::ClearAll() { Entries().clear(); }

bool CameraDisplay::ScreenToCameraPixel(const Camera& camera, Vec2 screen, Vec2& pixel) {
    const Rect r = ScreenRect(camera);
    const float pw = static_cast<float>(camera.PixelWidth()), ph = static_cast<float>(camera.PixelHeight());
    // An empty rectangle would mean dividing by zero, so the point is handed back unchanged.
    if (r.width <= 0 || r.height <= 0) {
        pixel = screen;
        return false;
    }
    pixel = {(screen.x - r.x) * pw / r.width, (screen.y - r.y) * ph / r.height};
    return r.Contains(screen);
}

Vec2 CameraDisplay::CameraPixelToScreen(const Camera& camera, Vec2 pixel) {
    const Rect r = ScreenRect(camera);
    const float pw = static_cast<float>(camera.PixelWidth()), ph = static_cast<float>(camera.PixelHeight());
    if (pw <= 0 || ph <= 0) return pixel;
    return {r.x + pixel.x * r.width / pw, r.y + pixel.y * r.height / ph};
}

} // namespace pb
