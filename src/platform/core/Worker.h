#pragma once
#include <functional>

namespace pb {

// One background thread for decoding. A job's work runs there; its done
// callback runs on the main thread when the frame loop pumps. Without a
// thread (or on platforms without threads) the work runs at once and only the
// callback waits for the pump.
class Worker {
public:
    static void Start(bool bThreaded);
    static void Stop();
    static bool IsThreaded();
    static void Submit(std::function<void()> work, std::function<void()> done);
    // Runs the callbacks of finished jobs. With bWaitAll it first waits for
    // every submitted job, including jobs that callbacks submit, so that
    // headless runs see loads finish on a fixed frame.
    static void Pump(bool bWaitAll);
    static size_t Outstanding();
};

} // namespace pb
