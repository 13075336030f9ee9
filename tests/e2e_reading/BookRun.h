#pragma once
// The built demo book, run headless in this process: frames, clicks on UI
// objects by name, and the state dump after every frame.
#include "platform/app/Engine.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/app/StateDump.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pb::test {

class BookRun : public ::testing::Test {
protected:
    void TearDown() override {
        if (m_bStarted) Engine::Get().Shutdown();
        Debug::SetEcho(true);
    }
    // Starts the book and runs until its title page is up.
    void StartBook(const std::string& recordAudio = "") {
        EngineConfig cfg;
        cfg.headless = true;
        cfg.fullscreen = false;
        cfg.contentRoot = std::string(PB_BINARY_DIR) + "/book";
        cfg.recordAudioPath = recordAudio;
        Debug::SetEcho(false);
        Engine::Get().Init(cfg);
        m_bStarted = true;
        std::string err;
        ASSERT_TRUE(Engine::Get().LoadStartScene(err)) << err;
        for (int i = 0; i < 30 && !(m_Last.contains("page") && m_Last["page"] == "TITLE"); ++i) Frame();
        ASSERT_EQ(m_Last["page"], "TITLE");
    }
    void StopBook() {
        Engine::Get().Shutdown();
        m_bStarted = false;
    }
    // One frame; its state dump is kept.
    void Frame() {
        Engine::Get().RunFrame();
        m_Last = StateDump::Build();
        m_Dumps.push_back(m_Last);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Press and release on the centre of a UI object, a frame each, as the
    // script's click does.
    void Click(const std::string& path) {
        std::string err;
        GameObject* go = ScriptPlayer::ResolveObjectPath(path, err);
        ASSERT_NE(go, nullptr) << err;
        Vec2 p;
        ASSERT_TRUE(ScriptHooks::screenPointOf && ScriptHooks::screenPointOf(go, p, err)) << err;
        InputEvent e{};
        e.position = p;
        e.type = InputEvent::Type::PointerMove;
        Input::Queue(e);
        e.type = InputEvent::Type::PointerDown;
        Input::Queue(e);
        Frame();
        e.type = InputEvent::Type::PointerUp;
        Input::Queue(e);
        Frame();
    }
    const nlohmann::json& Last() const { return m_Last; }
    std::vector<nlohmann::json> m_Dumps;

private:
    nlohmann::json m_Last = nlohmann::json::object();
    bool m_bStarted = false;
};

} // namespace pb::test
