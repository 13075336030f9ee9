#include "Application.h"
#include "platform/core/Debug.h"
#include <SDL.h>

namespace pb {

void Application::OpenURL(std::string_view url) {
    s_LastURL = std::string(url);
    if (s_bHeadless) {
        Debug::Log("Open URL: " + s_LastURL);
        return;
    }
    SDL_OpenURL(s_LastURL.c_str());
}

} // namespace pb
