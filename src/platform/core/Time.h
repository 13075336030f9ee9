#pragma once
#include <cstdint>

namespace pb {

// Frame time and time since start. In headless runs the clock is virtual: each
// frame advances it by the fixed step, so runs repeat exactly.
class Time {
public:
    static float DeltaTime() { return static_cast<float>(s_Delta); }
    static float GetTime() { return static_cast<float>(s_Time); }
    static double TimeAsDouble() { return s_Time; }
    static uint64_t FrameCount() { return s_Frame; }
    // Milliseconds part (0..999) of the wall clock; derived from the virtual
    // clock and the seed in headless runs.
    static int WallClockMilliseconds();

    // Engine side.
    static void Advance(double dt);
    static void Reset();
    static void SetVirtualWallClock(bool bVirtual, uint64_t seed);

private:
    static inline double s_Delta = 0.0;
    static inline double s_Time = 0.0;
    static inline uint64_t s_Frame = 0;
    static inline bool s_bVirtualWall = false;
    static inline uint64_t s_WallSeed = 0;
};

} // namespace pb
