// The headless player's built-in tour: read-only from the title to the last
// page (the first page with no next page), pressing the next-page button
// whenever it throbs, with a screenshot of every page. A page that waits for
// the reader (the search waits for its wand) is answered as a child would
// answer it, after a pause.
#include "activities/SearchPage.h"
#include "activities/TobbinAnim.h"
#include "book/NextPageButton.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "platform/app/Application.h"
#include "platform/app/Engine.h"
#include "platform/app/FrameLog.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/input/Input.h"
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

namespace pb {
namespace {

constexpr const char* TOUR_DIR = "picturebook-tour";
constexpr int MAX_SECONDS = 900; // a whole read is about five minutes
constexpr float PATIENCE_SECONDS = 20; // at rest on a page, without a throb

// What a reader would tap on a page that is waiting for them: the search's
// wand while it is on show (the search canvas is up only on its page), else
// the next-page button.
GameObject* WhatTheReaderTaps(TheBook& book) {
    if (SearchPage* search = SearchPage::g_Inst.Get()) {
        GameObject* wand = search->m_SearchingButtonWand.Get();
        if (wand && wand->IsActiveInHierarchy()) return wand;
    }
    return book.m_NextPageButton.Get();
}

// What the frame log's next line is about: the page, and whether it is at
// rest, turning or playing a stamping page's finish.
void LabelFrame() {
    if (!FrameLog::IsOpen()) return;
    TheBook* book = TheBook::g_Inst.Get();
    Page* page = book ? book->GetCurrPage() : nullptr;
    const char* name = page ? TheBook::PageName(page->m_ThisPageID) : nullptr;
    const TobbinAnim* hero = page ? page->GetTobbinAnimScript() : nullptr;
    const char* what = !book ? "start"
                       : book->IsTurningPage() || book->m_eTurningState != TheBook::TURNING_STATE::IDLE ? "turn"
                       : hero && hero->RunningRoutineCount("CorFinishPage") > 0                          ? "finish"
                                                                                                         : "rest";
    char label[64];
    std::snprintf(label, sizeof label, "%s %s", name ? name : "-", what);
    FrameLog::SetLabel(label);
}

bool Frame(Engine& engine) {
    LabelFrame();
    return engine.RunFrame();
}

bool Tap(GameObject* go) {
    Vec2 p;
    std::string err;
    if (!ScriptPlayer::ScreenPointOf(go, p, err)) return false;
    ScriptPlayer::QueuePress(p);
    return true;
}

int RunTour(Engine& engine) {
    std::error_code ec;
    std::filesystem::create_directories(TOUR_DIR, ec);
    // The pictures of an earlier tour (perhaps of another book) would pass for
    // this one's: only this run's are left.
    for (auto& e : std::filesystem::directory_iterator(TOUR_DIR, ec)) {
        const std::string n = e.path().filename().string();
        if (n.size() > 7 && std::isdigit(static_cast<unsigned char>(n[0])) && std::isdigit(static_cast<unsigned char>(n[1])) &&
            n[2] == '-' && e.path().extension() == ".png")
            std::filesystem::remove(e.path(), ec);
    }
    const int maxFrames = static_cast<int>(MAX_SECONDS / engine.Config().fixedDt);
    int shots = 0;
    std::string lastShot;
    bool started = false, pressed = false;
    int waited = 0;
    const int patience = static_cast<int>(PATIENCE_SECONDS / engine.Config().fixedDt);
    const int aSecond = std::max(1, static_cast<int>(1.0 / engine.Config().fixedDt));
    bool closed = false, reachedEnd = false;
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (!Frame(engine)) {
            closed = true;
            break;
        }
        if (pressed) {
            ScriptPlayer::QueueRelease(Input::MousePosition());
            pressed = false;
            continue;
        }
        TheBook* book = TheBook::g_Inst.Get();
        Page* page = book ? book->GetCurrPage() : nullptr;
        if (!book || !page || book->IsTurningPage() || book->m_eTurningState != TheBook::TURNING_STATE::IDLE) {
            waited = 0;
            continue;
        }
        const std::string pageName = TheBook::PageName(page->m_ThisPageID);
        if (pageName != lastShot) {
            // Let the page settle a moment before it is photographed.
            for (int i = 0; i < 15 && Frame(engine); ++i) {}
            char file[256];
            std::snprintf(file, sizeof file, "%s/%02d-%s.png", TOUR_DIR, shots, pageName.c_str());
            std::string err;
            if (ScriptHooks::screenshot && ScriptHooks::screenshot(file, err)) ++shots;
            lastShot = pageName;
            if (started && page->GetNextPageID() == TheBook::PAGE_ID::_PAGE_COUNT_) {
                reachedEnd = true;
                break;
            }
        }
        if (!started && page->m_ThisPageID != TheBook::PAGE_ID::TITLE) started = true;
        if (!started) {
            // The menu may not answer yet (it comes up with the title): tapped
            // once a second until the book turns away.
            if (waited++ % aSecond != 0) continue;
            GameObject* menu = nullptr;
            if (GameObject* c = page->GetCanvas()) {
                if (Transform* t = c->GetTransform().Find("ReadOnlyButton")) menu = t->GetGameObject();
            }
            pressed = Tap(menu);
            continue;
        }
        const NextPageButton* next = book->m_NextPageButtonScript.Get();
        if (next && next->IsThrobbing()) {
            pressed = Tap(book->m_NextPageButton.Get());
            waited = 0;
        } else if (++waited >= patience) {
            pressed = Tap(WhatTheReaderTaps(*book));
            waited = 0;
        }
    }
    std::printf("tour: %d page%s photographed into %s/\n", shots, shots == 1 ? "" : "s", TOUR_DIR);
    Application::Quit();
    // Only a read that reached the end is a success.
    if (reachedEnd) return 0;
    const std::string where = lastShot.empty() ? "before the first page" : "on " + lastShot;
    if (closed) std::fprintf(stderr, "tour: the book closed %s, before the last page\n", where.c_str());
    else std::fprintf(stderr, "tour: still %s after %d s, without reaching the last page\n", where.c_str(), MAX_SECONDS);
    return 1;
}

const bool registered = (ScriptHooks::tour = RunTour, true);

} // namespace
} // namespace pb
