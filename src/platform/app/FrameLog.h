#pragma once
// One line a frame, for measuring a run as a reader would live it:
//
//   FrameLog::Open("frames.tsv", error);      // picturebook --frame-log FILE
//   FrameLog::SetLabel("BED turn");            // kept until changed
//   ... Engine::RunFrame() writes a line at the end of every frame ...
//   FrameLog::Close();
//
// Columns, tab-separated, after a header line starting with '#':
//   frame    the frame's number from 0
//   wall     seconds since the epoch when the frame ended (a start-up
//            benchmark subtracts the moment it started the process)
//   ms       the frame's main-thread time, waiting for the worker excluded
//   wait     time the frame waited for the worker (headless runs wait for
//            every load, a window never does)
//   render   drawing and presenting
//   drawn    pixels written this frame (screen and textures)
//   shown    1 when the frame was presented, 0 when nothing changed
//   label    what the application says is on screen
//   events   scenes that finished loading this frame ("load:Main")
// Lines starting with '#' carry the reference timing the render system
// measures at the start and end of the run ("# reference ...").
#include <cstdint>
#include <string>
#include <string_view>

namespace pb {

class FrameLog {
public:
    static bool Open(const std::string& path, std::string& error);
    static void Close();
    static bool IsOpen();

    static void SetLabel(std::string_view label);
    static void NoteEvent(std::string_view event);
    static void NoteDrawn(uint64_t pixels, bool bPresented);
    // A line of its own: "# <text>".
    static void Comment(std::string_view text);

    struct Times {
        double frameMs = 0, waitMs = 0, renderMs = 0;
    };
    static void EndFrame(const Times& times);
};

} // namespace pb
