/*
 * Keeps the frame clock in shared statics: Advance moves it on by one step, and the virtual wall
 * clock is computed from it.
 */
#include "Time.h"
#include <chrono>

namespace pb {

void Time::Advance(double dt) {
    s_Delta = dt;
    s_Time += dt;
    ++s_Frame;
}

void Time::Reset() {
    s_Delta = 0;
    s_Time = 0;
    s_Frame = 0;
}

void Time::SetVirtualWallClock(bool bVirtual, uint64_t seed) {
    s_bVirtualWall = bVirtual;
    s_WallSeed = seed;
}

int Time::WallClockMilliseconds() {
    if (s_bVirtualWall) {
        // At 1.25 s with seed 2 this is 1250 + 15838 = 17088, giving 88.
        uint64_t ms = static_cast<uint64_t>(s_Time * 1000.0) + s_WallSeed * 7919u;
        return static_cast<int>(ms % 1000u);
    }
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
}

} // namespace pb
