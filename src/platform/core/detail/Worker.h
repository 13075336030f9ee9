#pragma once
// Internal implementation header: book code includes the public headers of
// platform/core/ instead (see src/platform/README.md).
// One background thread for decoding:
//
//   Worker::Submit([job] { job->Decode(); },             // on the worker
//                  [job] { job->Finish(); },             // on the main thread, at a pump
//                  [job](double s) { job->GiveUp(s); }); // instead, if Decode overran
//
// A job's work runs there; its done callback runs on the main thread when the
// frame loop pumps. Without a thread (or on platforms without threads) the
// work runs at once and only the callback waits for the pump.
//
// Nothing waits for ever on content: a job still running after TimeLimit()
// is given up. Its done callback never runs, its late callback does (with the
// seconds it had run), and the jobs after it go on on a fresh thread while
// the overrunning one finishes unobserved. Whatever the work writes must
// therefore be its own (held by the job), never read by late.
#include <functional>

namespace pb {

class Worker {
public:
    // Decoding all of a page's pictures takes well under a second, even
    // under the sanitizers on a slow machine.
    static constexpr double TIME_LIMIT_SECONDS = 30;

    static void Start(bool bThreaded);
    static void Stop();
    static void Submit(std::function<void()> work, std::function<void()> done,
                       std::function<void(double seconds)> late = {});
    // Runs the callbacks of finished jobs, and the late callback of a job
    // that overran. With bWaitAll it first waits for every submitted job,
    // including jobs that callbacks submit, so that headless runs see loads
    // finish on a fixed frame. Returns the seconds spent waiting.
    static double Pump(bool bWaitAll);
    static size_t Outstanding();
    // Whether jobs run on a thread of their own (false: at once, in Submit).
    static bool IsThreaded();
    // Sleeps until a job's done callback is ready to run, or `seconds` pass.
    static void WaitForDone(double seconds);

    // Runs work now on a thread of its own, waiting at most TimeLimit(): true
    // when it finished, false when it was given up (it runs on, unobserved,
    // so it too must write only what it holds). Without threads it just runs.
    static bool RunWithin(std::function<void()> work);

    // TIME_LIMIT_SECONDS unless a test shortens it; Start restores it.
    static double TimeLimit();
    static void SetTimeLimit(double seconds);
};

} // namespace pb
