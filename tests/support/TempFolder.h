#pragma once
// A fresh folder for one test, named after the test and the process (CTest
// runs tests side by side), removed afterwards; and a file's whole text.
//
//   class MyTest : public ::testing::Test {
//   protected:
//       test::TempFolder m_Dir{"pb-mine"};   // m_Dir.Path() / "settings.json"
//   };
//
// A folder whose pictures or recordings are worth a look after a run is made
// with KEEP_WHEN_ASKED: with PB_KEEP_PICTURES set it stays, and its path is
// printed.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace pb::test {

class TempFolder {
public:
    enum Keep { REMOVE, KEEP_WHEN_ASKED };

    explicit TempFolder(const std::string& prefix, Keep keep = REMOVE)
        : m_Path(std::filesystem::temp_directory_path() /
                 (prefix + "-" + std::to_string(::getpid()) + "-" + TestName())),
          m_bKeep(keep == KEEP_WHEN_ASKED && std::getenv("PB_KEEP_PICTURES")) {
        std::filesystem::remove_all(m_Path);
        std::filesystem::create_directories(m_Path);
    }
    ~TempFolder() {
        if (m_bKeep) {
            std::printf("kept %s\n", m_Path.c_str());
            return;
        }
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return m_Path; }
    std::filesystem::path operator/(const std::string& name) const { return m_Path / name; }
    std::string String() const { return m_Path.string(); }

private:
    // A parameterised test's name ("Case/2") would make a folder inside a
    // folder that removing the inner one leaves behind.
    static std::string TestName() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    }

    std::filesystem::path m_Path;
    bool m_bKeep;
};

inline std::string ReadText(const std::filesystem::path& p) {
    std::stringstream ss;
    ss << std::ifstream(p).rdbuf();
    return ss.str();
}

} // namespace pb::test
