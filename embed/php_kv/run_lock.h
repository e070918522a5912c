// The one lock that serialises script runs of every Kavla object in the
// process. A run that finds it busy waits once and gives up: PHP callers get
// an answer instead of hanging behind a long script.
#ifndef PHP_KV_RUN_LOCK_H
#define PHP_KV_RUN_LOCK_H

#include <chrono>
#include <mutex>

// The wait a run makes, once, when another run holds the lock.
constexpr std::chrono::milliseconds kRunLockBusyWait{1000};

// The process-wide lock. Recursive, so a run that (through PHP) starts
// another run on the same thread does not deadlock. Created on first use,
// never destroyed: it stays valid while any Kavla object may still exist,
// even during process teardown.
std::recursive_mutex& runLock();

// Holds the run lock for the lifetime of the entry when it could be taken.
// The constructor tries once; when the lock is busy it waits
// kRunLockBusyWait once and leaves entered() false (no second try).
class RunLockEntry {
public:
    RunLockEntry();
    ~RunLockEntry();
    RunLockEntry(const RunLockEntry&) = delete;
    RunLockEntry& operator=(const RunLockEntry&) = delete;

    bool entered() const { return entered_; }

private:
    bool entered_;
};

#endif
