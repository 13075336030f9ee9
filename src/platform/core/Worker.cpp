/*
 * Passes jobs from Submit through a locked queue to one thread and their callbacks back to Pump.
 * Run takes jobs in order, runs the work, then puts done on the completed list; Pump swaps that
 * list out and calls it. The mutex guards both lists and the outstanding count, and is released
 * while work or callbacks run. Without a thread, Submit fills the completed list itself.
 */
#include "Worker.h"
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace pb {
namespace {
struct Job {
    std::function<void()> work;
    std::function<void()> done;
};
struct State {
    std::mutex mutex;
    std::condition_variable wake;     // worker: a job arrived
    std::condition_variable finished; // main: a job finished
    std::deque<Job> todo;
    std::vector<std::function<void()>> completed;
    std::vector<std::function<void()>> ready; // main thread only; kept to avoid allocating per frame
    // Jobs submitted whose callbacks Pump has not yet collected: queued, running or completed.
    size_t outstanding = 0;
    bool stop = false;
    bool threaded = false;
    std::thread thread;
};
State& st() {
    static State s;
    return s;
}
void Run() {
    State& s = st();
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lk(s.mutex);
            s.wake.wait(lk, [&] { return s.stop || !s.todo.empty(); });
            // After a stop, jobs still queued are run first; the thread ends only once the queue
            // is empty.
            if (s.todo.empty()) return;
            job = std::move(s.todo.front());
            s.todo.pop_front();
        }
        if (job.work) job.work();
        {
            std::lock_guard<std::mutex> lk(s.mutex);
            // An empty done is stored too, since Pump's wait compares the length of this list with
            // outstanding.
            s.completed.push_back(std::move(job.done));
        }
        s.finished.notify_all();
    }
}
} // namespace

void Worker::Start(bool bThreaded) {
    State& s = st();
    if (s.threaded) return;
    s.stop = false;
    s.threaded = bThreaded;
    if (bThreaded) s.thread = std::thread(Run);
}

void Worker::Stop() {
    State& s = st();
    if (s.threaded) {
        {
            std::lock_guard<std::mutex> lk(s.mutex);
            s.stop = true;
        }
        s.wake.notify_all();
        s.thread.join();
        s.threaded = false;
    }
    // Callbacks not yet pumped are dropped without being called.
    std::lock_guard<std::mutex> lk(s.mutex);
    s.todo.clear();
    s.completed.clear();
    s.outstanding = 0;
}

bool Worker::IsThreaded() { return st().threaded; }

void Worker::Submit(std::function<void()> work, std::function<void()> done) {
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
        s.todo.push_back({std::move(work), std::move(done)});
        ++s.outstanding;
    }
    s.wake.notify_one();
}

void Worker::Pump(bool bWaitAll) {
    State& s = st();
    for (;;) {
        std::vector<std::function<void()>>& ready = s.ready;
        ready.clear();
        {
            std::unique_lock<std::mutex> lk(s.mutex);
            if (bWaitAll)
                s.finished.wait(lk, [&] { return s.outstanding == s.completed.size(); });
            ready.swap(s.completed);
            // With 3 jobs submitted and 2 completed, a pump without waiting takes 2 and leaves 1.
            s.outstanding -= ready.size();
        }
        if (ready.empty()) return;
        // Callbacks may submit and even pump again: run from a private copy.
        std::vector<std::function<void()>> run;
        run.swap(ready);
        for (auto& f : run)
            if (f) f();
        run.clear();
        // A nested pump may have left ready with a buffer of its own; the larger one is kept.
        if (ready.capacity() < run.capacity()) ready.swap(run);
        if (!bWaitAll) return;
    }
}

size_t Worker::Outstanding() {
    std::lock_guard<std::mutex> lk(st().mutex);
    return st().outstanding;
}

} // namespace pb
