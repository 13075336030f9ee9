#pragma once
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
    static const std::string& LastOpenedURL() { return s_LastURL; }
    // A request to the platform; the desktop loop paces itself by it.
    static void SetTargetFrameRate(int fps) { s_TargetFrameRate = fps; }
    static int TargetFrameRate() { return s_TargetFrameRate; }
    static bool IsHeadless() { return s_bHeadless; }

    // Engine side.
    static void Reset(bool bHeadless) {
        s_bQuit = false;
        s_bHeadless = bHeadless;
        s_TargetFrameRate = -1;
        s_LastURL.clear();
    }

private:
    static inline bool s_bQuit = false;
    static inline bool s_bHeadless = true;
    static inline int s_TargetFrameRate = -1;
    static inline std::string s_LastURL;
};

// The size of the screen (or of the headless frame) in pixels.
class Screen {
public:
    static int Width() { return s_Width; }
    static int Height() { return s_Height; }
    static void SetSize(int w, int h) {
        s_Width = w;
        s_Height = h;
    }

private:
    static inline int s_Width = 1280;
    static inline int s_Height = 720;
};

} // namespace pb
