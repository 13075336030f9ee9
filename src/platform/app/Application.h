#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pb {

class Application {
public:
    static void Quit() { s_bQuit = true; }
    static bool IsQuitRequested() { return s_bQuit; }
    // Opens the address in the device's browser, if it is a web page that
    // WebAddress lets open (else a warning); a headless run only logs it.
    static void OpenURL(std::string_view url);
    // A request to the platform; the desktop loop paces itself by it.
    static void SetTargetFrameRate(int fps) { s_TargetFrameRate = fps; }
    static int TargetFrameRate() { return s_TargetFrameRate; }
    static bool IsHeadless() { return s_bHeadless; }
    // Full screen or a window. A request: the window follows it at the start
    // of the next frame (F11 asks for the other one); a headless run only
    // keeps the choice. IsFullScreen() is what the window is.
    static void SetFullScreen(bool bFullScreen) { s_iFullScreenRequest = bFullScreen ? 1 : 0; }
    static bool IsFullScreen() { return s_bFullScreen; }

    // Engine side.
    // A browser page cannot close itself: its frame loop takes the request back.
    static void ClearQuit() { s_bQuit = false; }
    static void Reset(bool bHeadless) {
        s_bQuit = false;
        s_bHeadless = bHeadless;
        s_TargetFrameRate = -1;
        s_iFullScreenRequest = -1;
        s_bFullScreen = false;
    }
    // The request since the last call (-1: none), which the caller now owns.
    static int TakeFullScreenRequest() {
        const int r = s_iFullScreenRequest;
        s_iFullScreenRequest = -1;
        return r;
    }
    static void SetFullScreenState(bool bFullScreen) { s_bFullScreen = bFullScreen; }

private:
    static inline bool s_bQuit = false;
    static inline bool s_bHeadless = true;
    static inline int s_TargetFrameRate = -1;
    static inline int s_iFullScreenRequest = -1;
    static inline bool s_bFullScreen = false;
};

// The size of the screen (or of the headless frame) in pixels. It changes
// when the window is resized or moves to a screen of another shape; whatever
// is fitted to the screen compares Generation() with the one it was fitted
// at, and fits again when it moved.
class Screen {
public:
    static int Width() { return s_Width; }
    static int Height() { return s_Height; }
    static uint32_t Generation() { return s_uGeneration; }
    static void SetSize(int w, int h) {
        if (w == s_Width && h == s_Height) return;
        s_Width = w;
        s_Height = h;
        ++s_uGeneration;
    }

private:
    static inline int s_Width = 1280;
    static inline int s_Height = 720;
    static inline uint32_t s_uGeneration = 0;
};

} // namespace pb
