#pragma once
// A headless engine per test, with a scratch content folder.
#include "platform/app/BookManifest.h"
#include "platform/app/Engine.h"
#include "platform/core/Debug.h"
#include "platform/core/detail/World.h"
#include "support/TempFolder.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pb::test {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_Root / "scenes");
        EngineConfig cfg;
        cfg.headless = true;
        cfg.fixedDt = Dt();
        cfg.contentRoot = m_Root.String();
        cfg.threadedWorker = Threaded();
        Debug::SetEcho(false);
        Engine::Get().Init(cfg);
        Debug::Clear();
    }
    void TearDown() override {
        Engine::Get().Shutdown();
        Debug::SetEcho(true);
    }
    virtual double Dt() const { return 1.0 / 30.0; }
    virtual bool Threaded() const { return true; }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Get().RunFrame();
    }
    void WriteFile(const std::string& rel, const std::string& text) {
        auto p = m_Root / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    void WriteScene(const std::string& name, const std::string& json) { WriteFile("scenes/" + name + ".json", json); }
    // The fixture book's page list (book.json), read at once, so that its
    // scenes may name these pages: "NAME" is in scene "P_NAME", "NAME=Scene"
    // in Scene; the first is the title page, in scene "Main".
    void WriteBook(const std::vector<std::string>& pages) {
        std::string list;
        for (size_t i = 0; i < pages.size(); ++i) {
            const std::string& p = pages[i];
            const size_t eq = p.find('=');
            const std::string name = p.substr(0, eq);
            const std::string scene = eq != std::string::npos ? p.substr(eq + 1) : i == 0 ? "Main" : "P_" + name;
            list += std::string(i ? ", " : "") + R"({"name": ")" + name + R"(", "scene": ")" + scene + R"("})";
        }
        WriteFile("book.json", R"({"title": "Fixture", "pages": [)" + list + "]}");
        std::string err;
        ASSERT_TRUE(BookManifest::Load(err)) << err;
    }
    bool LogContains(const std::string& needle) const {
        for (auto& l : Debug::Lines())
            if (l.text.find(needle) != std::string::npos) return true;
        return false;
    }
    TempFolder m_Root{"pb-test"};
};

} // namespace pb::test
