#include "run_lock.h"

#include <thread>

std::recursive_mutex& runLock()
{
    // Deliberately leaked: PHP may destroy resources after static
    // destructors of this library have started at process exit.
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

RunLockEntry::RunLockEntry() : entered_(runLock().try_lock())
{
    if (!entered_)
        std::this_thread::sleep_for(kRunLockBusyWait);
}

RunLockEntry::~RunLockEntry()
{
    if (entered_)
        runLock().unlock();
}
