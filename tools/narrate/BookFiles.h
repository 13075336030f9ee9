#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace pb::narrate {

// Reading sources and writing the built book. A file is only rewritten when
// its bytes change, so a build that changes nothing leaves every time stamp
// alone, and it is replaced whole (written aside, then renamed) so that an
// interrupted build never leaves half a file.
class BookFiles {
public:
    static bool Read(const std::filesystem::path& p, std::string& out, std::string& error);
    // True when written or already equal; `changed` tells which.
    static bool WriteIfChanged(const std::filesystem::path& p, std::string_view bytes, bool& changed,
                               std::string& error);
};

} // namespace pb::narrate
