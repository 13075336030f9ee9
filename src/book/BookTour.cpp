// The headless player's built-in tour: read-only from the title to the
// credits, pressing the next-page button whenever it throbs, with a
// screenshot of every page. A page that waits for the reader (the search
// waits for its wand) is answered as a child would answer it, after a pause.
#include "activities/SearchPage.h"
#include "book/NextPageButton.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "platform/app/Application.h"
#include "platform/app/Engine.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/input/Input.h"
#include <cstdio>
#include <filesystem>
#include <string>

namespace pb {
namespace {

constexpr const char* TOUR_DIR = "picturebook-tour";
constexpr int MAX_SECONDS = 900; // a whole read is about five minutes
constexpr float PATIENCE_SECONDS = 20; // at rest on a page, without a throb

// What a reader would tap on a page that is waiting for them: the search's
// wand while it is still hidden, else the next-page button.
GameObject* WhatTheReaderTaps(TheBook& book, Page& page) {
    if (page.m_ThisPageID == TheBook::PAGE_ID::SEARCH) {
        if (SearchPage* search = SearchPage::g_Inst.Get()) {
            GameObject* wand = search->m_SearchingButtonWand.Get();
            if (wand && wand->IsActiveInHierarchy()) return wand;
        }
    }
    return book.m_NextPageButton.Get();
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
    const int maxFrames = static_cast<int>(MAX_SECONDS / engine.Config().fixedDt);
    int shots = 0;
    std::string lastShot;
    bool started = false, pressed = false;
    int waited = 0;
    const int patience = static_cast<int>(PATIENCE_SECONDS / engine.Config().fixedDt);
    bool closed = false, credits = false;
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (!engine.RunFrame()) {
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
            for (int i = 0; i < 15 && engine.RunFrame(); ++i) {}
            char file[256];
            std::snprintf(file, sizeof file, "%s/%02d-%s.png", TOUR_DIR, shots, pageName.c_str());
            std::string err;
            if (ScriptHooks::screenshot && ScriptHooks::screenshot(file, err)) ++shots;
            lastShot = pageName;
            if (page->m_ThisPageID == TheBook::PAGE_ID::CREDITS) {
                credits = true;
                break;
            }
        }
        if (!started) {
            GameObject* menu = nullptr;
            if (GameObject* c = page->GetCanvas()) {
                if (Transform* t = c->GetTransform().Find("ReadOnlyButton")) menu = t->GetGameObject();
            }
            started = pressed = Tap(menu);
            continue;
        }
        const NextPageButton* next = book->m_NextPageButtonScript.Get();
        if (next && next->IsThrobbing()) {
            pressed = Tap(book->m_NextPageButton.Get());
            waited = 0;
        } else if (++waited >= patience) {
            pressed = Tap(WhatTheReaderTaps(*book, *page));
            waited = 0;
        }
    }
    std::printf("tour: %d page%s photographed into %s/\n", shots, shots == 1 ? "" : "s", TOUR_DIR);
    Application::Quit();
    // Only a read that reached the end is a success.
    if (credits) return 0;
    const std::string where = lastShot.empty() ? "before the first page" : "on " + lastShot;
    if (closed) std::fprintf(stderr, "tour: the book closed %s, before the credits\n", where.c_str());
    else std::fprintf(stderr, "tour: still %s after %d s, without reaching the credits\n", where.c_str(), MAX_SECONDS);
    return 1;
}

const bool registered = (ScriptHooks::tour = RunTour, true);

} // namespace
} // namespace pb
