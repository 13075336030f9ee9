// The book in a web browser. The page (tools/web/index.html) loads this
// program; it opens the book in a canvas the size of the browser window and
// runs one engine frame per animation frame. The book's files come from the
// page's own server as they are needed: first book.json, the default
// typeface and the start-up scene, then each scene as the book asks for it.
// What the book remembers between visits is kept in the browser's storage.
#include "platform/app/Application.h"
#include "platform/app/BookManifest.h"
#include "platform/app/Engine.h"
#include "platform/app/UserSettings.h"
#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/data/detail/ContentFetch.h"
#include "platform/ui/FontAsset.h"
#include "platform/web/detail/BrowserSettingsStore.h"
#include "platform/web/detail/WebContentSource.h"
#include "platform/web/detail/WebPage.h"
#include <chrono>
#include <emscripten.h>
#include <string>

namespace {

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool g_bStarted = false;

void StartBook() {
    pb::ContentFetch::Fetch({"book.json", pb::FontAsset::DEFAULT_PATH}, [](const pb::ContentFetch::Result& r) {
        if (!r.Ok()) {
            pb::Debug::LogError("cannot open the book: " + r.error);
            return;
        }
        std::string error;
        if (!pb::BookManifest::Load(error)) {
            pb::Debug::LogError("cannot open the book: " + error);
            return;
        }
        // What the book remembers (settings, where the reader was) is kept by
        // the browser under a key of this book's own; there is no writer
        // thread in the page.
        const std::string kept = "picturebook/";
        pb::UserSettings::Open(
            pb::MakeBrowserSettingsStore(kept + pb::UserSettings::DocumentName(pb::BookManifest::Get().title, "book")),
            false, false, pb::MakeBrowserSettingsStore(kept + pb::UserSettings::EARLIER_DOCUMENT));
        pb::AsyncOperation op = pb::SceneManager::LoadSceneAsync(pb::BookManifest::Get().startScene, pb::LoadSceneMode::Single);
        (void)op; // a failure is reported by the load itself
        g_bStarted = true;
    });
}

void Frame() {
    const double start = NowMs();
    pb::WebPage::FollowWindowSize();
    pb::Engine::Get().RunFrame();
    // Closing is the browser's business: the book carries on.
    pb::Application::ClearQuit();
    // The book is up once the start-up scene has handed over to the next one.
    const pb::Scene* active = pb::SceneManager::ActiveScene();
    const bool ready = g_bStarted && active && active->Name() != pb::BookManifest::Get().startScene &&
                       pb::SceneManager::PendingLoads() == 0;
    pb::WebPage::FrameDrawn(ready, NowMs() - start);
}

} // namespace

int main() {
    pb::EngineConfig cfg;
    cfg.headless = false;
    cfg.fullscreen = false; // a resizable window is a canvas that follows the browser window
    pb::WebPage::WindowSize(cfg.width, cfg.height);
    cfg.sizeGiven = true;
    cfg.threadedWorker = false; // no shared memory on a plain static server
    cfg.deterministic = false;
    cfg.contentRoot = "book";
    pb::WebPage::Install();
    pb::ContentFetch::SetSource(pb::MakeWebContentSource("book/"));
    pb::Engine::Get().Init(cfg);
    StartBook();
    emscripten_set_main_loop(Frame, 0, 0);
    return 0;
}
