/*
 * Passes the settings text between the app and its store, writing on a thread of its own when Open
 * asks for one. Save leaves the text in a single slot, the writer takes it from there, and Flush
 * waits until the slot is empty and the writer is at rest. Close flushes, joins the thread and
 * only then drops the stores, which is why the writer can use the store without holding the mutex.
 * Failures come back through the shared state and are logged by the calling thread.
 */
#include "platform/app/UserSettings.h"
#include "platform/core/Debug.h"
#include "platform/render/detail/Crc32.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

namespace pb {

namespace {

struct State {
    // Saves go to `store` alone; `earlier` is only read, when `store` has nothing yet.
    std::unique_ptr<SettingsStore> store, earlier;
    std::string loadedFrom;
    bool bLoadedFromEarlier = false;
    bool bIgnoreSaved = false;
    bool bWarned = false;
    // Shared with the writer thread, under the mutex.
    std::mutex mutex;
    // `wake` tells the writer of new text or of the stop; `idle` tells Flush that a write has
    // ended.
    std::condition_variable wake, idle;
    // One slot, not a queue: a newer text replaces one the writer has not taken, so a burst of
    // saves costs few writes and the last one wins.
    std::optional<std::string> pending;
    std::string failure; // the writer's last failure, told on the main thread
    bool bWriting = false, bStop = false;
    std::thread writer;
};

State& S() {
    static State s;
    return s;
}

void WriteOne(State& s, const std::string& text, std::string& failure) {
    std::string error;
    if (!s.store->Write(text, error)) failure = error;
}

void WriterLoop(State& s) {
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return s.pending || s.bStop; });
        // Reached with an empty slot only when stopping. Text still waiting is written first, even
        // after bStop is set.
        if (!s.pending) return;
        std::string text = std::move(*s.pending);
        s.pending.reset();
        // Set under the same lock that emptied the slot; otherwise Flush could find both at rest
        // while the text is not yet written.
        s.bWriting = true;
        // The mutex is free during the write, so that Save does not wait for the disk.
        lock.unlock();
        std::string failure;
        WriteOne(s, text, failure);
        lock.lock();
        s.bWriting = false;
        if (!failure.empty()) s.failure = failure;
        s.idle.notify_all();
    }
}

// On the main thread: Debug's log is not for other threads.
void TellFailure(State& s) {
    std::string failure;
    {
        std::lock_guard lock(s.mutex);
        // The swap takes the message and clears it in one go, so it is told once.
        failure.swap(s.failure);
    }
    if (!failure.empty()) UserSettings::Warn(failure + "; the settings are not kept");
}

} // namespace

bool UserSettings::IsEnabled() { return S().store != nullptr; }

std::string UserSettings::Where() { return S().store ? S().store->Where() : std::string(); }

// Makes a file name from the title, or from the folder's name when the title is empty. "Nell's Big
// Day!" becomes "nells-big-day": a gap turns into a dash only when a letter or digit follows, so
// the "!" adds none. The checksum covers the untouched bytes and so tells "Big Day" from
// "Big-Day"; a name without ASCII letters or digits gets the checksum alone.
std::string UserSettings::DocumentName(std::string_view title, std::string_view folderName) {
    const std::string_view named = title.empty() ? folderName : title;
    std::string words;
    bool bGap = false;
    for (char c : named) {
        const bool bLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!bLetter) {
            bGap = bGap || c != '\''; // "Nell's" reads as one word
            continue;
        }
        if (bGap && !words.empty()) words += '-';
        bGap = false;
        words += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // The cut can fall just behind a dash, which the next line takes off.
    if (words.size() > 40) words.resize(40);
    while (!words.empty() && words.back() == '-') words.pop_back();
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08x", static_cast<unsigned>(Crc32(std::as_bytes(std::span(named)))));
    return "book-" + (words.empty() ? std::string() : words + "-") + sum + ".json";
}

void UserSettings::Open(std::unique_ptr<SettingsStore> store, bool bIgnoreSaved, bool bThreaded,
                        std::unique_ptr<SettingsStore> earlier) {
    // Ends an earlier writer before the fields it uses are changed.
    Close();
    State& s = S();
    s.store = std::move(store);
    s.earlier = s.store ? std::move(earlier) : nullptr;
    s.loadedFrom.clear();
    s.bLoadedFromEarlier = false;
    s.bIgnoreSaved = bIgnoreSaved;
    s.bWarned = false;
    s.bStop = false;
    // Started last, when the store is in place and bStop, left true by an earlier Close, is false
    // again.
    if (s.store && bThreaded) s.writer = std::thread([&s] { WriterLoop(s); });
}

void UserSettings::Close() {
    State& s = S();
    Flush();
    if (s.writer.joinable()) {
        {
            std::lock_guard lock(s.mutex);
            // Set under the mutex, so the writer cannot miss it between testing its condition and
            // going to sleep.
            s.bStop = true;
        }
        s.wake.notify_all();
        s.writer.join();
    }
    TellFailure(s);
    s.store.reset();
    s.earlier.reset();
}

bool UserSettings::Load(std::string& text) {
    State& s = S();
    // bIgnoreSaved holds back reading only; Save still writes.
    if (!s.store || s.bIgnoreSaved) return false;
    std::string error;
    SettingsStore::ReadResult r = s.store->Read(text, error);
    SettingsStore* from = s.store.get();
    // Only a missing document leads to the earlier store. One that failed to read is reported
    // instead, so older settings do not quietly take its place.
    if (r == SettingsStore::ReadResult::Missing && s.earlier) {
        from = s.earlier.get();
        r = from->Read(text, error);
    }
    switch (r) {
    case SettingsStore::ReadResult::Found:
        s.loadedFrom = from->Where();
        s.bLoadedFromEarlier = from == s.earlier.get();
        return true;
    case SettingsStore::ReadResult::Missing: return false;
    case SettingsStore::ReadResult::Failed: break;
    }
    Warn(error + "; starting with the default settings");
    text.clear();
    return false;
}

const std::string& UserSettings::LoadedFrom() { return S().loadedFrom; }

bool UserSettings::IsLoadedFromEarlier() { return S().bLoadedFromEarlier; }

void UserSettings::Save(std::string text) {
    State& s = S();
    if (!s.store) return;
    // A failure on the writer thread comes to light here, at the next save, or in Flush or Close.
    TellFailure(s);
    if (!s.writer.joinable()) {
        std::string failure;
        WriteOne(s, text, failure);
        if (!failure.empty()) Warn(failure + "; the settings are not kept");
        return;
    }
    {
        std::lock_guard lock(s.mutex);
        s.pending = std::move(text);
    }
    s.wake.notify_one();
}

void UserSettings::Flush() {
    State& s = S();
    if (s.writer.joinable()) {
        std::unique_lock lock(s.mutex);
        // Both halves are needed, since the slot is already empty while its text is being written.
        s.idle.wait(lock, [&] { return !s.pending && !s.bWriting; });
    }
    TellFailure(s);
}

void UserSettings::Warn(std::string_view text) {
    State& s = S();
    // One warning for each Open, so a full disk does not fill the log with every save.
    if (s.bWarned) return;
    s.bWarned = true;
    Debug::LogWarning(text);
}

} // namespace pb
