/*
 * Reads whole files as bytes and replaces a file only when its contents differ. WriteIfChanged
 * compares through Read, and both methods report failure by returning false with a reason in the
 * error string.
 */
#include "BookFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace pb::narrate {

namespace fs = std::filesystem;

bool BookFiles::Read(const fs::path& p, std::string& out, std::string& error) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        error = "cannot open " + p.string() + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) {
        error = "cannot read " + p.string();
        return false;
    }
    out = std::move(s).str();
    return true;
}

bool BookFiles::WriteIfChanged(const fs::path& p, std::string_view bytes, bool& changed, std::string& error) {
    changed = false;
    std::error_code ec;
    // Sizes are compared first, so the old contents are read only when they could match; if a
    // check or that read fails, the file is written.
    if (fs::exists(p, ec) && fs::file_size(p, ec) == bytes.size()) {
        std::string old, ignored;
        if (Read(p, old, ignored) && old == bytes) return true;
    }
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    fs::path aside = p;
    // The same folder keeps the rename within one file system.
    aside += ".part";
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a late write error shows in the test below, before the
        // rename.
        out.close();
        if (!out) {
            error = "cannot write " + aside.string() + ": " + std::strerror(errno);
            fs::remove(aside, ec);
            return false;
        }
    }
    fs::rename(aside, p, ec);
    if (ec) {
        error = "cannot replace " + p.string() + ": " + ec.message();
        fs::remove(aside, ec);
        return false;
    }
    changed = true;
    return true;
}

} // namespace pb::narrate
