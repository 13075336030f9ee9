/*
 * Connects the engine with the JavaScript of the page around it. Outgoing calls pass through small
 * EM_JS functions to the browser window or to hooks on Module, which are skipped when the page has
 * not defined them. Incoming calls are exported C functions that answer with JSON text, all
 * through one shared buffer.
 */
#include "platform/web/detail/WebPage.h"
#include "platform/app/Application.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/app/StateDump.h"
#include "platform/core/Debug.h"
#include "platform/data/detail/ContentFetch.h"
#include "platform/render/detail/RenderSystem.h"
#include <SDL.h>
#include <emscripten.h>
#include <nlohmann/json.hpp>
#include <string>

EM_JS(void, pb_js_report, (int level, const char* text), {
    if (Module.pbReport) Module.pbReport(level, UTF8ToString(text));
});

// Only ordinary web pages, and never with a handle back to the book's tab.
EM_JS(void, pb_js_open_url, (const char* urlPtr), {
    var url;
    try { url = new URL(UTF8ToString(urlPtr)); } catch (e) { return; }
    if (url.protocol !== 'https:' && url.protocol !== 'http:') return;
    window.open(url.href, '_blank', 'noopener,noreferrer');
});

EM_JS(int, pb_js_inner_width, (), { return window.innerWidth | 0; });
EM_JS(int, pb_js_inner_height, (), { return window.innerHeight | 0; });
// Canvas pixels per CSS pixel. A canvas with no width on the page yet gives 1, which avoids a
// division by zero.
EM_JS(double, pb_js_canvas_scale, (), {
    var c = Module.canvas;
    return c && c.clientWidth > 0 ? c.width / c.clientWidth : 1;
});

EM_JS(void, pb_js_frame_drawn, (int ready, double workMs), {
    if (Module.pbFrameDrawn) Module.pbFrameDrawn(ready !== 0, workMs);
});

namespace pb::WebPage {
namespace {

void Report(Debug::Level level, std::string_view text) {
    if (level == Debug::Level::Info) return;
    // A string_view need not end in a zero byte, which UTF8ToString relies on, hence the copy.
    const std::string s(text);
    pb_js_report(level == Debug::Level::Error ? 2 : 1, s.c_str());
}

// The page reads the answer before it calls again.
const char* Answer(const nlohmann::json& j) {
    // Static so that the text outlives the return; the next answer overwrites it and may move it,
    // so an older pointer must not be kept.
    static std::string s_Text;
    s_Text = j.dump();
    return s_Text.c_str();
}

} // namespace

void Install() { Debug::SetListener(&Report); }

void WindowSize(int& width, int& height) {
    width = pb_js_inner_width();
    height = pb_js_inner_height();
}

// Meant to run every frame: it does nothing without a window, while the browser reports an empty
// size, or when the size already matches.
void FollowWindowSize() {
    RenderDevice* device = RenderSystem::Device();
    SDL_Window* window = device ? device->Window() : nullptr;
    if (!window) return;
    int w = 0, h = 0, now_w = 0, now_h = 0;
    WindowSize(w, h);
    SDL_GetWindowSize(window, &now_w, &now_h);
    // SDL sizes the canvas (by the device's pixel ratio) and tells the renderer.
    if (w > 0 && h > 0 && (w != now_w || h != now_h)) SDL_SetWindowSize(window, w, h);
}

void OpenURL(std::string_view url) {
    const std::string s(url);
    pb_js_open_url(s.c_str());
}

void FrameDrawn(bool bBookReady, double workMs) { pb_js_frame_drawn(bBookReady ? 1 : 0, workMs); }

} // namespace pb::WebPage

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* pb_state_dump() { return pb::WebPage::Answer(pb::StateDump::Build()); }

EMSCRIPTEN_KEEPALIVE const char* pb_centre_of(const char* path) {
    std::string error;
    pb::GameObject* go = pb::ScriptPlayer::ResolveObjectPath(path, error);
    pb::Vec2 screen;
    // Both steps share `error`, so the page gets the reason of whichever one failed.
    if (!go || !pb::ScriptPlayer::ScreenPointOf(go, screen, error)) return pb::WebPage::Answer({{"error", error}});
    // Screen pixels count from the bottom-left of the drawable; the page
    // counts CSS pixels from the top-left.
    const double scale = pb_js_canvas_scale();
    // With scale 2 and a drawable 1200 high, the screen point (300, 1000) becomes x = 150 and y =
    // (1200 - 1000) / 2 = 100.
    return pb::WebPage::Answer({{"x", screen.x / scale}, {"y", (pb::Screen::Height() - screen.y) / scale}});
}

EMSCRIPTEN_KEEPALIVE const char* pb_fetch_totals() {
    const pb::ContentFetch::Stats& t = pb::ContentFetch::Totals();
    // The first four numbers come from the running totals; pending is asked for separately at the
    // time of the call.
    return pb::WebPage::Answer({{"files", t.files},
                                {"bytes", t.bytes},
                                {"retries", t.retries},
                                {"failures", t.failures},
                                {"pending", pb::ContentFetch::Pending()}});
}

} // extern "C"
