#include "platform/core/detail/Worker.h"
#include <SDL.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pb {
namespace {
using Clock = std::chrono::steady_clock;

struct Job {
    std::function<void()> work;
    std::function<void()> done;
    std::function<void(double)> late;
};
struct State {
    std::mutex mutex;
    std::condition_variable wake;     // worker: a job arrived
    std::condition_variable finished; // main: a job started or finished
    std::deque<Job> todo;
    std::vector<std::function<void()>> completed;
    std::vector<std::function<void()>> ready; // main thread only; kept to avoid allocating per frame
    size_t outstanding = 0;
    bool stop = false;
    bool threaded = false;
    double limit = Worker::TIME_LIMIT_SECONDS;
    // The job the worker runs now. Its callbacks wait here rather than on the
    // worker's stack, so that giving it up can take them back.
    bool running = false;
    Clock::time_point since;
    std::function<void()> runningDone;
    std::function<void(double)> runningLate;
    // A thread runs while its generation is current; giving one up starts the next.
    unsigned generation = 0;
    std::thread thread;
};
// Shared with the threads, so that one given up may still finish after the
// program has let go of the state.
const std::shared_ptr<State>& Shared() {
    static const std::shared_ptr<State> s = std::make_shared<State>();
    return s;
}
State& st() { return *Shared(); }

// SDL keeps each thread's error text in a buffer that it frees only for the
// threads it made itself.
void EndThread() { SDL_TLSCleanup(); }

void Run(std::shared_ptr<State> keep, unsigned generation) {
    State& s = *keep;
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> lk(s.mutex);
            s.wake.wait(lk, [&] { return s.stop || s.generation != generation || !s.todo.empty(); });
            if (s.stop || s.generation != generation) break;
            Job& job = s.todo.front();
            work = std::move(job.work);
            s.runningDone = std::move(job.done);
            s.runningLate = std::move(job.late);
            s.todo.pop_front();
            s.running = true;
            s.since = Clock::now();
        }
        s.finished.notify_all();
        if (work) work();
        {
            std::lock_guard<std::mutex> lk(s.mutex);
            if (s.generation != generation) break; // given up while it ran: the result is nobody's
            s.running = false;
            s.completed.push_back(std::move(s.runningDone));
            s.runningLate = nullptr;
        }
        s.finished.notify_all();
    }
    EndThread();
}

double Elapsed(const State& s) { return std::chrono::duration<double>(Clock::now() - s.since).count(); }

bool Overran(const State& s) { return s.threaded && s.running && Elapsed(s) >= s.limit; }

// The running job has overrun: it is left to its thread, which is let go, and
// a fresh thread takes the jobs queued behind it. Under the lock.
void GiveUp(State& s, std::function<void()>& done, std::function<void(double)>& late, double& seconds) {
    seconds = Elapsed(s);
    done = std::move(s.runningDone);
    late = std::move(s.runningLate);
    s.runningDone = nullptr;
    s.runningLate = nullptr;
    s.running = false;
    --s.outstanding;
    ++s.generation;
    s.thread.detach();
    s.thread = std::thread(Run, Shared(), s.generation);
}

} // namespace

void Worker::Start(bool bThreaded) {
    State& s = st();
    if (s.threaded) return;
    s.stop = false;
    s.limit = TIME_LIMIT_SECONDS;
    s.threaded = bThreaded;
    if (bThreaded) s.thread = std::thread(Run, Shared(), s.generation);
}

bool Worker::IsThreaded() { return st().threaded; }

void Worker::Stop() {
    State& s = st();
    if (s.threaded) {
        bool wedged = false;
        {
            std::unique_lock<std::mutex> lk(s.mutex);
            s.stop = true;
            // A job that overruns is not waited for at shutdown either.
            while (s.running && !Overran(s))
                s.finished.wait_until(lk, s.since + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(s.limit)));
            if (s.running) {
                wedged = true;
                ++s.generation;
            }
        }
        s.wake.notify_all();
        if (wedged) s.thread.detach();
        else s.thread.join();
        s.threaded = false;
    }
    std::lock_guard<std::mutex> lk(s.mutex);
    s.todo.clear();
    s.completed.clear();
    s.outstanding = 0;
    s.running = false;
    s.runningDone = nullptr;
    s.runningLate = nullptr;
}

void Worker::Submit(std::function<void()> work, std::function<void()> done, std::function<void(double)> late) {
    State& s = st();
    if (!s.threaded) {
        if (work) work();
        std::lock_guard<std::mutex> lk(s.mutex);
        s.completed.push_back(std::move(done));
        ++s.outstanding;
        return;
    }
    {
        std::lock_guard<std::mutex> lk(s.mutex);
        s.todo.push_back({std::move(work), std::move(done), std::move(late)});
        ++s.outstanding;
    }
    s.wake.notify_one();
}

double Worker::Pump(bool bWaitAll) {
    State& s = st();
    double waited = 0;
    for (;;) {
        std::vector<std::function<void()>>& ready = s.ready;
        ready.clear();
        std::function<void()> givenUpDone;
        std::function<void(double)> late;
        bool gaveUp = false;
        double seconds = 0;
        {
            std::unique_lock<std::mutex> lk(s.mutex);
            const auto from = Clock::now();
            if (bWaitAll)
                while (s.outstanding != s.completed.size() && !Overran(s)) {
                    // Woken when the worker starts or ends a job, so the deadline is the running job's.
                    const auto deadline = s.running ? s.since + std::chrono::duration_cast<Clock::duration>(
                                                                    std::chrono::duration<double>(s.limit))
                                                    : Clock::now() + std::chrono::milliseconds(100);
                    s.finished.wait_until(lk, deadline);
                }
            waited += std::chrono::duration<double>(Clock::now() - from).count();
            if (Overran(s)) {
                GiveUp(s, givenUpDone, late, seconds);
                gaveUp = true;
            }
            ready.swap(s.completed);
            s.outstanding -= ready.size();
        }
        givenUpDone = nullptr; // what it holds is released here, on the main thread
        if (late) late(seconds);
        if (ready.empty()) {
            if (gaveUp && bWaitAll) continue;
            return waited;
        }
        // Callbacks may submit and even pump again: run from a private copy.
        std::vector<std::function<void()>> run;
        run.swap(ready);
        for (auto& f : run)
            if (f) f();
        run.clear();
        if (ready.capacity() < run.capacity()) ready.swap(run);
        if (!bWaitAll) return waited;
    }
}

size_t Worker::Outstanding() {
    std::lock_guard<std::mutex> lk(st().mutex);
    return st().outstanding;
}

void Worker::WaitForDone(double seconds) {
    State& s = st();
    std::unique_lock<std::mutex> lk(s.mutex);
    s.finished.wait_for(lk, std::chrono::duration<double>(seconds), [&] { return !s.completed.empty(); });
}

bool Worker::RunWithin(std::function<void()> work) {
    if (!st().threaded) {
        work();
        return true;
    }
    struct Flag {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
    };
    auto flag = std::make_shared<Flag>();
    std::thread t([flag, work = std::move(work)] {
        work();
        EndThread();
        std::lock_guard<std::mutex> lk(flag->mutex);
        flag->done = true;
        flag->finished.notify_all();
    });
    bool done = false;
    {
        std::unique_lock<std::mutex> lk(flag->mutex);
        done = flag->finished.wait_for(lk, std::chrono::duration<double>(TimeLimit()), [&] { return flag->done; });
    }
    if (done) t.join();
    else t.detach();
    return done;
}

double Worker::TimeLimit() {
    std::lock_guard<std::mutex> lk(st().mutex);
    return st().limit;
}

void Worker::SetTimeLimit(double seconds) {
    std::lock_guard<std::mutex> lk(st().mutex);
    st().limit = seconds;
}

} // namespace pb
