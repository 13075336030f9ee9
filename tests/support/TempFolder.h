#pragma once
// A fresh folder for one test, named after the test and the process (CTest
// runs tests side by side), removed afterwards; and a file's whole text.
//
//   class MyTest : public ::testing::Test {
//   protected:
//       test::TempFolder m_Dir{"pb-mine"};   // m_Dir.Path() / "settings.json"
//   };
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace pb::test {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix)
        : m_Path(std::filesystem::temp_directory_path() /
                 (prefix + "-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(m_Path);
        std::filesystem::create_directories(m_Path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return m_Path; }
    std::filesystem::path operator/(const std::string& name) const { return m_Path / name; }
    std::string String() const { return m_Path.string(); }

private:
    std::filesystem::path m_Path;
};

inline std::string ReadText(const std::filesystem::path& p) {
    std::stringstream ss;
    ss << std::ifstream(p).rdbuf();
    return ss.str();
}

} // namespace pb::test
