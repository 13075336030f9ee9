#include "Application.h"
#include "platform/core/Debug.h"
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include "platform/web/detail/WebPage.h"
#endif

namespace pb {

void Application::OpenURL(std::string_view url) {
    s_LastURL = std::string(url);
    if (s_bHeadless) {
        Debug::Log("Open URL: " + s_LastURL);
        return;
    }
#ifdef __EMSCRIPTEN__
    Debug::Log("Open URL: " + s_LastURL);
    WebPage::OpenURL(s_LastURL);
#else
    SDL_OpenURL(s_LastURL.c_str());
#endif
}

} // namespace pb
