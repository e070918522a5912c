// The process-wide run lock: one try, one wait, recursion on one thread.
#include "run_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Holds the run lock on another thread until released.
class LockHolder {
public:
    LockHolder()
        : thread_([this] {
              std::lock_guard<std::recursive_mutex> hold(runLock());
              std::unique_lock<std::mutex> lock(mutex_);
              held_ = true;
              changed_.notify_all();
              changed_.wait(lock, [this] { return released_; });
          })
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    ~LockHolder()
    {
        if (thread_.joinable())
            release();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    std::thread thread_;
};

TEST(RunLock, IsOneLockForTheProcess)
{
    EXPECT_EQ(&runLock(), &runLock());
}

TEST(RunLock, FreeLockIsEnteredAndLeftWithTheEntry)
{
    {
        RunLockEntry entry;
        EXPECT_TRUE(entry.entered());
    }
    // Left: another thread can take it now.
    bool takenElsewhere = false;
    std::thread([&] {
        takenElsewhere = runLock().try_lock();
        if (takenElsewhere)
            runLock().unlock();
    }).join();
    EXPECT_TRUE(takenElsewhere);
}

TEST(RunLock, SameThreadEntersAgain)
{
    RunLockEntry outer;
    RunLockEntry inner;
    EXPECT_TRUE(outer.entered());
    EXPECT_TRUE(inner.entered());
}

TEST(RunLock, BusyLockWaitsOnceThenGivesUp)
{
    LockHolder holder;
    const auto start = std::chrono::steady_clock::now();
    {
        RunLockEntry entry;
        EXPECT_FALSE(entry.entered());
    }
    // The one wait happened (a lower bound: never flaky).
    EXPECT_GE(std::chrono::steady_clock::now() - start, kRunLockBusyWait);
    holder.release();

    RunLockEntry afterRelease;
    EXPECT_TRUE(afterRelease.entered());
}

TEST(RunLock, FailedEntryLeavesNothingHeld)
{
    {
        LockHolder holder;
        RunLockEntry entry;
        ASSERT_FALSE(entry.entered());
    }  // the failed entry must not unlock the holder's lock, nor keep one
    bool takenElsewhere = false;
    std::thread([&] {
        takenElsewhere = runLock().try_lock();
        if (takenElsewhere)
            runLock().unlock();
    }).join();
    EXPECT_TRUE(takenElsewhere);
}

}  // namespace
