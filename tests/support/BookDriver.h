#pragma once
// Drives the real demo book (the built content folder) in this process, with
// the same input path as the headless player's `click`: a press and a
// release at the centre of the object on screen, one frame apart.
#include "book/Page.h"
#include "book/TheBook.h"
#include "platform/app/Engine.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/core/detail/World.h"
#include "platform/input/Input.h"
#include "scenes/LoadMainScene.h"
#include "support/InputEvents.h"
#include "support/PageIds.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace pb::test {

class BookDriver {
public:
    // recordAudio: a WAV file that gets the whole mix of the run; dataFolder:
    // where the settings live (none: nothing is read or written); configure
    // changes anything else of the engine's configuration before it starts.
    explicit BookDriver(int width = 640, int height = 360, const std::string& recordAudio = "",
                        const std::string& dataFolder = "", bool bFreshSettings = false,
                        const std::function<void(EngineConfig&)>& configure = {}) {
        EngineConfig cfg;
        cfg.headless = true;
        cfg.width = width;
        cfg.height = height;
        cfg.recordAudioPath = recordAudio;
        cfg.dataFolder = dataFolder;
        cfg.freshSettings = bFreshSettings;
        cfg.contentRoot = std::string(PB_BINARY_DIR) + "/book";
        cfg.readAhead = {LoadMainScene::SCENE}; // as the player starts
        if (configure) configure(cfg);
        Debug::SetEcho(false);
        Engine::Get().Init(cfg);
        Debug::Clear();
        std::string err;
        m_bStarted = Engine::Get().LoadStartScene(err);
        EXPECT_TRUE(m_bStarted) << err;
    }
    ~BookDriver() {
        Engine::Get().Shutdown();
        Debug::SetEcho(true);
    }

    // One frame; also keeps the largest number of page scenes seen loaded.
    void Frame() {
        Engine::Get().RunFrame();
        int pages = 0;
        for (auto& s : World::Get().Scenes()) pages += s->Name().rfind("Page_", 0) == 0;
        if (pages > m_iMostPageScenes) m_iMostPageScenes = pages;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Frames until pred holds; false after maxFrames.
    bool RunUntil(const std::function<bool()>& pred, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Frame();
        }
        return pred();
    }
    bool Click(const std::string& path) {
        std::string err;
        GameObject* go = ScriptPlayer::ResolveObjectPath(path, err);
        Vec2 p;
        if (!ScriptPlayer::ScreenPointOf(go, p, err)) {
            ADD_FAILURE() << "cannot click " << path << ": " << err;
            return false;
        }
        Tap(p);
        return true;
    }
    // A press and a release at a screen point (pixels from the bottom-left),
    // one frame each.
    void Tap(Vec2 screen) {
        ScriptPlayer::QueuePress(screen);
        Frame();
        ScriptPlayer::QueueRelease(screen);
        Frame();
    }

    // A key down for one frame and up again, as the script's `key` does.
    void PressKey(Key k) {
        KeyEvent(InputEvent::Type::KeyDown, k);
        Frame();
        KeyEvent(InputEvent::Type::KeyUp, k);
    }
    // A turn requested straight to a page (as the map's buttons do), in a
    // mode; true once the book rests there.
    bool GoTo(TheBook::PAGE_ID id, TheBook::BOOK_MODE mode = TheBook::BOOK_MODE::READ_ONLY) {
        if (!Book()) return false;
        Book()->m_eMode = mode;
        Book()->RequestTurnToPage(id, true);
        return RunUntil([&] { return AtRestOn(id); }, 300);
    }

    TheBook* Book() const { return TheBook::g_Inst.Get(); }
    TheBook::PAGE_ID PageId() const {
        Page* p = Book() ? Book()->GetCurrPage() : nullptr;
        return p ? p->m_ThisPageID : TheBook::PAGE_ID::_PAGE_COUNT_;
    }
    std::string PageName() const { return test::PageName(PageId()); }
    bool AtRestOn(const std::string& page) const { return AtRestOn(test::PageId(page)); }
    bool AtRestOn(TheBook::PAGE_ID id) const {
        TheBook* b = Book();
        return b && PageId() == id && !b->IsTurningPage() && b->m_eTurningState == TheBook::TURNING_STATE::IDLE &&
               !b->m_bTurningForward && !b->m_bTurningBackward;
    }
    // Reads on with the next-page button, as a reader would (a stamping page
    // plays its finish first), until the book rests on the page, or on the
    // page before it; false if that is not reached within maxTurns turns.
    // Gets to a page of the story without following the pages before it.
    bool ReadOnTo(const std::string& page, int maxTurns = 30) {
        const TheBook::PAGE_ID target = test::PageId(page);
        return ReadOnUntil([&] { return PageId() == target; }, maxTurns);
    }
    bool ReadOnUntilNextIs(const std::string& page, int maxTurns = 30) {
        const TheBook::PAGE_ID target = test::PageId(page);
        return ReadOnUntil([&] { return Book()->GetCurrPage()->GetNextPageID() == target; }, maxTurns);
    }
    bool ReadOnUntil(const std::function<bool()>& there, int maxTurns) {
        for (int turn = 0; turn < maxTurns; ++turn) {
            if (AtRestOn(PageId()) && there()) return true;
            const TheBook::PAGE_ID from = PageId();
            if (!Click("NextPageButton")) return false;
            // A turn with its page's load, or a stamping page's finish first.
            if (!RunUntil([&] { return PageId() != from && AtRestOn(PageId()); }, 12 * 30)) return false;
        }
        return AtRestOn(PageId()) && there();
    }
    std::vector<std::string> LogLines() const {
        std::vector<std::string> v;
        for (auto& l : Debug::Lines()) v.push_back(l.text);
        return v;
    }
    int MostPageScenes() const { return m_iMostPageScenes; }
    bool started() const { return m_bStarted; }

private:
    bool m_bStarted = false;
    int m_iMostPageScenes = 0;
};

} // namespace pb::test
