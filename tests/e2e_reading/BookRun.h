#pragma once
// The built demo book run by the test driver, with the state dump kept after
// every frame.
#include "platform/app/StateDump.h"
#include "support/BookDriver.h"
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

namespace pb::test {

// Calls f with every object of a scene file, children included.
inline void ForEachObject(const nlohmann::json& scene, const std::function<void(const nlohmann::json&)>& f) {
    std::vector<const nlohmann::json*> todo;
    for (const nlohmann::json& o : scene["objects"]) todo.push_back(&o);
    while (!todo.empty()) {
        const nlohmann::json& o = *todo.back();
        todo.pop_back();
        f(o);
        if (o.contains("children"))
            for (const nlohmann::json& ch : o["children"]) todo.push_back(&ch);
    }
}

class BookRun : public ::testing::Test {
protected:
    // Starts the book and runs until its title page is up.
    void StartBook(const std::string& recordAudio = "", int width = 640, int height = 360) {
        m_Driver = std::make_unique<BookDriver>(width, height, recordAudio);
        ASSERT_TRUE(m_Driver->started());
        for (int i = 0; i < 30 && !(m_Last.contains("page") && m_Last["page"] == "TITLE"); ++i) Frame();
        ASSERT_EQ(m_Last["page"], "TITLE");
    }
    // Ends the run (and so the recording).
    void StopBook() { m_Driver.reset(); }
    void Frame() {
        m_Driver->Frame();
        m_Last = StateDump::Build();
        m_Dumps.push_back(m_Last);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // The driver's click, with a dump of each of its two frames.
    void Click(const std::string& path) {
        std::string err;
        GameObject* go = ScriptPlayer::ResolveObjectPath(path, err);
        Vec2 p;
        ASSERT_TRUE(ScriptPlayer::ScreenPointOf(go, p, err)) << "cannot click " << path << ": " << err;
        ScriptPlayer::QueuePress(p);
        Frame();
        ScriptPlayer::QueueRelease(p);
        Frame();
    }
    const nlohmann::json& Last() const { return m_Last; }

    std::unique_ptr<BookDriver> m_Driver;
    std::vector<nlohmann::json> m_Dumps;

private:
    nlohmann::json m_Last = nlohmann::json::object();
};

} // namespace pb::test
