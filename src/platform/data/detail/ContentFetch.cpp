/*
 * Requests content files that are not present yet and calls back once a caller's whole group has
 * arrived or been given up. Fetch gathers the missing paths into a Batch and files it under one
 * Entry per path, so callers asking for the same path share a request. Replies are only queued:
 * Pump settles them, schedules retries and runs the callbacks, so a batch with missing files ends
 * only if Pump keeps being called. FetchAssets repeats Fetch level by level, reading what arrived
 * to find the next files. It all goes through the one State behind st(), which has no lock.
 */
#include "ContentFetch.h"
#include "Assets.h"
#include <algorithm>
#include <map>
#include <set>

namespace pb {
namespace {

// The missing files of one Fetch call. The entries of all its paths share it; remaining counts the
// paths not settled yet, and failures gather in result meanwhile.
struct Batch {
    size_t remaining = 0;
    ContentFetch::Result result;
    ContentFetch::Done done;
};

struct Entry {
    // Requests sent so far, counting the one in flight.
    int tries = 0;
    bool inFlight = false;
    double retryAt = 0;
    std::vector<std::shared_ptr<Batch>> batches;
};

struct Arrival {
    uint64_t generation;
    std::string path;
    ContentSource::Answer answer;
};

struct State {
    std::unique_ptr<ContentSource> source;
    ContentFetch::RetryPolicy policy;
    ContentFetch::Stats stats;
    std::map<std::string, Entry> active;
    std::vector<Arrival> arrived;
    // Answers to requests made before a Reset are dropped.
    uint64_t generation = 0;
};
State& st() {
    static State s;
    return s;
}

// The generation is captured by value, so a reply that comes after a Reset still carries the old
// number and Pump skips it. The reply only appends to arrived, so a source may answer from inside
// Request.
void Send(const std::string& path, Entry& e) {
    e.inFlight = true;
    ++e.tries;
    const uint64_t gen = st().generation;
    st().source->Request(path, [gen, path](const ContentSource::Answer& a) { st().arrived.push_back({gen, path, a}); });
}

void Finish(const std::shared_ptr<Batch>& b, std::vector<std::shared_ptr<Batch>>& ready) {
    if (--b->remaining == 0) ready.push_back(b);
}

} // namespace

void ContentFetch::Fetch(std::vector<std::string> paths, Done done) {
    State& s = st();
    std::vector<std::string> missing;
    if (s.source)
        for (auto& p : paths)
            if (!s.source->IsPresent(p) && std::find(missing.begin(), missing.end(), p) == missing.end())
                missing.push_back(std::move(p));
    if (missing.empty()) {
        if (done) done(Result{});
        return;
    }
    auto batch = std::make_shared<Batch>();
    batch->remaining = missing.size();
    batch->done = std::move(done);
    for (auto& p : missing) {
        auto [it, fresh] = s.active.try_emplace(p);
        it->second.batches.push_back(batch);
        // Only a path new to active is sent; one in flight or waiting for a retry just gains
        // another batch to notify.
        if (fresh) Send(it->first, it->second);
    }
}

namespace {

// One level of an asset walk: fetch these files, then read the files they
// name and fetch those. `seen` keeps a file that names itself from going round.
struct AssetWalk {
    std::set<std::string> seen;
    ContentFetch::Result result;
    ContentFetch::Done done;
};

// The callback owns walk through its shared_ptr, which keeps the totals alive between levels. An
// empty level is answered at once by Fetch and ends the walk.
void WalkLevel(const std::shared_ptr<AssetWalk>& walk, const std::vector<AssetKey>& level) {
    std::vector<std::string> paths;
    std::vector<AssetKey> todo;
    for (const AssetKey& k : level)
        if (walk->seen.insert(k.path).second) {
            paths.push_back(k.path);
            todo.push_back(k);
        }
    ContentFetch::Fetch(std::move(paths), [walk, todo](const ContentFetch::Result& r) {
        ContentFetch::Result& total = walk->result;
        total.failed.insert(total.failed.end(), r.failed.begin(), r.failed.end());
        if (total.error.empty()) total.error = r.error;
        AssetCollector next;
        for (const AssetKey& k : todo) {
            const AssetTypeInfo* info = Assets::FindType(k.type);
            if (!info || !info->dependencies) continue;
            if (std::find(r.failed.begin(), r.failed.end(), k.path) != r.failed.end()) continue;
            std::vector<uint8_t> bytes;
            std::string err;
            if (Assets::ReadFile(k.path, bytes, err)) info->dependencies(bytes, k.path, next);
        }
        // When A names B and B names A, the second level finds only A, already in seen, and the
        // walk ends.
        std::vector<AssetKey> unseen;
        for (const AssetKey& k : next.Keys())
            if (!walk->seen.count(k.path)) unseen.push_back(k);
        if (!unseen.empty()) {
            WalkLevel(walk, unseen);
            return;
        }
        if (walk->done) walk->done(total);
    });
}

} // namespace

void ContentFetch::FetchAssets(const std::vector<AssetKey>& keys, Done done) {
    if (!st().source) {
        if (done) done(Result{});
        return;
    }
    auto walk = std::make_shared<AssetWalk>();
    walk->done = std::move(done);
    WalkLevel(walk, keys);
}

void ContentFetch::Pump(double now) {
    State& s = st();
    if (!s.source) return;
    std::vector<std::shared_ptr<Batch>> ready;
    std::vector<Arrival> arrived;
    // Emptying the shared list first leaves replies made during the Send calls below for the next
    // Pump.
    arrived.swap(s.arrived);
    for (Arrival& a : arrived) {
        if (a.generation != s.generation) continue;
        auto it = s.active.find(a.path);
        if (it == s.active.end()) continue;
        Entry& e = it->second;
        e.inFlight = false;
        if (a.answer.ok) {
            ++s.stats.files;
            s.stats.bytes += a.answer.bytes;
        } else if (!a.answer.permanent && static_cast<size_t>(e.tries) <= s.policy.pauses.size()) {
            // With pauses of 0.5, 1 and 2, the first failure (tries is 1) waits 0.5 s and the
            // third 2 s; the fourth fails the size test above and is given up. The entry keeps its
            // batches meanwhile.
            e.retryAt = now + s.policy.pauses[static_cast<size_t>(e.tries) - 1];
            continue;
        } else {
            ++s.stats.failures;
            std::string why = "cannot download \"" + a.path + "\": " + (a.answer.error.empty() ? "failed" : a.answer.error);
            why += " (" + std::to_string(e.tries) + (e.tries == 1 ? " try)" : " tries)");
            for (auto& b : e.batches) {
                b->result.failed.push_back(a.path);
                if (b->result.error.empty()) b->result.error = why;
            }
        }
        for (auto& b : e.batches) Finish(b, ready);
        // Erased before any callback runs, so a callback that fetches this path again starts a new
        // entry with tries at 0.
        s.active.erase(it);
    }
    for (auto& [path, e] : s.active)
        if (!e.inFlight && e.tries > 0 && now >= e.retryAt) {
            ++s.stats.retries;
            Send(path, e);
        }
    // Callbacks may fetch again: they run once this state is settled.
    for (auto& b : ready)
        if (b->done) b->done(b->result);
}

size_t ContentFetch::Pending() { return st().active.size(); }

bool ContentFetch::IsLocal() { return st().source == nullptr; }

void ContentFetch::SetSource(std::unique_ptr<ContentSource> source) { SetSource(std::move(source), RetryPolicy{}); }

void ContentFetch::SetSource(std::unique_ptr<ContentSource> source, RetryPolicy policy) {
    // Must come before the swap: replies still due from the old source then belong to a past
    // generation.
    Reset();
    st().source = std::move(source);
    st().policy = std::move(policy);
}

const ContentFetch::Stats& ContentFetch::Totals() { return st().stats; }

void ContentFetch::Reset() {
    State& s = st();
    ++s.generation;
    // The waiting batches go with their entries, so their done callbacks are not called.
    s.active.clear();
    s.arrived.clear();
    s.stats = {};
}

} // namespace pb
