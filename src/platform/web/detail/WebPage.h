#pragma once
// Internal implementation header: the engine's own; book code does not include it.
// The page around the book in a web browser: what its script may ask of the
// engine, and what the engine tells the page.
//
//     WebPage::Install();                 // once, before Engine::Init
//     WebPage::WindowSize(cfg.width, cfg.height);
//
// The page's script (Module) may call, once the engine runs:
//   pb_state_dump()          the state dump as JSON text
//   pb_centre_of(path)       {"x","y"} of a UI object's centre in CSS pixels
//                            from the canvas's top-left, or {"error"}
//   pb_fetch_totals()        {"files","bytes","retries","failures","pending"}
// and is told, through Module.pbReport(level, text), every warning and error
// the engine logs, to show errors over the book.
#include <string_view>

namespace pb::WebPage {

void Install();
// The browser window's inner size in CSS pixels.
void WindowSize(int& width, int& height);
// Keeps the canvas the size of the browser window (resized, or the device
// turned): call before each frame.
void FollowWindowSize();
// Opens a web page in a new tab that cannot reach back into this one.
void OpenURL(std::string_view url);
// Tells the page that a frame was drawn and how long its work took (the
// page keeps the time of the first frame with the book up, and frame times).
void FrameDrawn(bool bBookReady, double workMs);

} // namespace pb::WebPage
