/*
 * Reads one small text document from a file and replaces it whole, telling the outcome by return
 * value and, on failure, by a message in `error`. Read sorts out what lies at the path before it
 * takes any text, so that a first run is told apart from a broken file. Write fills a side file,
 * syncs and closes it, and only then renames it into place; a failure up to and including the
 * rename leaves the old text where it was. There is no lock between processes, so of two that
 * write at once the later rename wins.
 */
#include "platform/app/FileSettingsStore.h"

#include <SDL.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace pb {

namespace fs = std::filesystem;

namespace {

// Reads errno at the moment of the call, so it has to come before any cleanup such as unlink,
// which may set errno anew.
std::string Why() { return std::strerror(errno); }

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // One write may take less than it was offered: if 60 of 100 bytes go, the next round
        // offers 40 from offset 60. An interrupted call is repeated, and a return of 0 counts as
        // failure, as the loop could otherwise spin for good.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

FileSettingsStore::FileSettingsStore(fs::path folder, std::string fileName)
    : m_Folder(std::move(folder)), m_File(m_Folder / fileName) {}

SettingsStore::ReadResult FileSettingsStore::Read(std::string& text, std::string& error) {
    std::error_code ec;
    const fs::file_status st = fs::status(m_File, ec);
    // An absent file may set `ec` as well, so the type is tested first; the other way round, a
    // first run would come out as Failed.
    if (st.type() == fs::file_type::not_found) return ReadResult::Missing;
    if (ec) {
        error = m_File.string() + ": " + ec.message();
        return ReadResult::Failed;
    }
    if (st.type() != fs::file_type::regular) {
        error = m_File.string() + ": not a file";
        return ReadResult::Failed;
    }
    const uintmax_t size = fs::file_size(m_File, ec);
    // Exactly 65536 bytes still pass; 65537 do not.
    if (!ec && size > MAX_BYTES) {
        error = m_File.string() + ": " + std::to_string(size) + " bytes, too large to be settings";
        return ReadResult::Failed;
    }
    std::ifstream f(m_File, std::ios::binary);
    if (!f) {
        error = m_File.string() + ": cannot read it (" + Why() + ")";
        return ReadResult::Failed;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    text = ss.str();
    return ReadResult::Found;
}

bool FileSettingsStore::Write(const std::string& text, std::string& error) {
    std::error_code ec;
    fs::create_directories(m_Folder, ec);
    if (ec) {
        error = m_Folder.string() + ": cannot make the folder (" + ec.message() + ")";
        return false;
    }
    // Named for this process, so that two copies of the app running at once
    // never write into the same file.
    const fs::path aside = m_File.string() + "." + std::to_string(::getpid()) + ".new";
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = aside.string() + ": cannot write it (" + Why() + ")";
        return false;
    }
    // The sync is tried only after a full write. errno is kept right away because close may change
    // it.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    // A failed close counts as a failed write, but it does not displace an earlier error, which is
    // the one worth reporting.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        error = aside.string() + ": cannot write it (" + std::strerror(err) + ")";
        ::unlink(aside.c_str());
        return false;
    }
    // Both names are in one folder, hence on one file system, where rename replaces the old file
    // in a single step.
    if (::rename(aside.c_str(), m_File.c_str()) != 0) {
        error = m_File.string() + ": cannot replace it (" + Why() + ")";
        ::unlink(aside.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    if (const int dir = ::open(m_Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

fs::path FileSettingsStore::DefaultFolder(const std::string& app, std::string& error) {
#if defined(__linux__) && !defined(__ANDROID__)
    // Relative values are to be ignored, as the XDG base directory rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return fs::path(xdg) / app;
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share" / app;
    error = "neither XDG_DATA_HOME nor HOME is set";
    return {};
#else
    char* p = SDL_GetPrefPath("", app.c_str());
    if (!p) {
        error = SDL_GetError();
        return {};
    }
    // The path takes its own copy of the characters, so it has to be made before SDL's string is
    // freed.
    fs::path folder(p);
    SDL_free(p);
    return folder;
#endif
}

} // namespace pb
