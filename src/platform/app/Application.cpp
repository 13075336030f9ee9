#include "Application.h"
#include "WebAddress.h"
#include "platform/core/Debug.h"
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include "platform/web/detail/WebPage.h"
#endif

namespace pb {

void Application::OpenURL(std::string_view url) {
    // The opener also starts files and programs: only a web page gets there.
    std::string why;
    if (!WebAddress::IsOpenable(url, why)) {
        Debug::LogWarning("Refused to open a web address: " + why);
        return;
    }
    const std::string address(url);
    if (s_bHeadless) {
        Debug::Log("Open URL: " + address);
        return;
    }
#ifdef __EMSCRIPTEN__
    Debug::Log("Open URL: " + address);
    WebPage::OpenURL(address);
#else
    SDL_OpenURL(address.c_str());
#endif
}

} // namespace pb
