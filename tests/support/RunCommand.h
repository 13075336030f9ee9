#pragma once
// Runs a shell command and keeps what it printed, for the tests of the
// executable and the tools.
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace pb::test {

// The command's standard output (add " 2>&1" for its errors too); its exit
// code in `code`.
inline std::string RunCommand(const std::string& cmd, int& code) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    code = p ? WEXITSTATUS(pclose(p)) : -1;
    return out;
}

} // namespace pb::test
