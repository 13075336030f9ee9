/*
 * Gathers one frame's figures in a single process-wide state and writes them as one tab-separated
 * row. NoteDrawn and NoteEvent add to the current frame; EndFrame prints the sums, clears them and
 * moves the frame number on, while the label stays. No lock guards the state, so the calls belong
 * on one thread.
 */
#include "platform/app/FrameLog.h"

#include <chrono>
#include <cstdio>

namespace pb {

namespace {
struct State {
    std::FILE* file = nullptr;
    uint64_t frame = 0;
    uint64_t drawn = 0;
    bool presented = false;
    // Reused every frame: their capacity stays, so a steady frame allocates nothing.
    std::string label, events;
};
State& st() {
    static State s;
    return s;
}
} // namespace

bool FrameLog::Open(const std::string& path, std::string& error) {
    Close();
    State& s = st();
    s.file = std::fopen(path.c_str(), "w");
    if (!s.file) {
        error = "cannot write the frame log \"" + path + "\"";
        return false;
    }
    s.frame = 0;
    s.label.reserve(64);
    s.events.reserve(64);
    std::fputs("# frame\twall\tms\twait\trender\tdrawn\tshown\tlabel\tevents\n", s.file);
    return true;
}

void FrameLog::Close() {
    State& s = st();
    if (s.file) std::fclose(s.file);
    // The null pointer is what IsOpen tests, and it makes a second Close do nothing.
    s.file = nullptr;
}

bool FrameLog::IsOpen() { return st().file != nullptr; }

void FrameLog::SetLabel(std::string_view label) {
    if (IsOpen()) st().label.assign(label.data(), label.size());
}

void FrameLog::NoteEvent(std::string_view event) {
    State& s = st();
    if (!s.file) return;
    // Events share one column: "load:A" and then "load:B" give "load:A load:B".
    if (!s.events.empty()) s.events += ' ';
    s.events.append(event.data(), event.size());
}

void FrameLog::NoteDrawn(uint64_t pixels, bool bPresented) {
    State& s = st();
    s.drawn += pixels;
    s.presented = s.presented || bPresented;
}

void FrameLog::Comment(std::string_view text) {
    // The length is passed along because a string_view need not end in a zero byte.
    if (State& s = st(); s.file) std::fprintf(s.file, "# %.*s\n", static_cast<int>(text.size()), text.data());
}

void FrameLog::EndFrame(const Times& t) {
    State& s = st();
    if (s.file) {
        const double wall =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        std::fprintf(s.file, "%llu\t%.6f\t%.3f\t%.3f\t%.3f\t%llu\t%d\t%s\t%s\n",
                     static_cast<unsigned long long>(s.frame), wall, t.frameMs, t.waitMs, t.renderMs,
                     static_cast<unsigned long long>(s.drawn), s.presented ? 1 : 0, s.label.c_str(), s.events.c_str());
    }
    // This part runs with no file open too, since NoteDrawn counts regardless; otherwise the first
    // row after Open would carry the pixels of every frame before it.
    ++s.frame;
    s.drawn = 0;
    s.presented = false;
    s.events.clear();
}

} // namespace pb
