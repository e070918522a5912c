// Runs of separate Kavla objects on separate threads share one lock: a run
// that finds it busy waits once and fails; a run inside a run on the same
// thread goes through.
#include "kavla.h"
#include "run_lock.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// test_hold(): tells the test the run has started, then blocks until the
// test releases it, so the run provably holds the lock meanwhile.
struct HoldGate {
    // Guards both flags below; the handler and the test touch them only while holding it.
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool released = false;
};
HoldGate holdGate;

// Runs on the thread that executes the script. The wait gives up the gate's mutex while it blocks,
// so the test can take that mutex to set released, and the predicate keeps a spurious wake-up from
// ending the run early.
ScriptValue testHold(EngineContext, int32_t, ScriptValue*)
{
    std::unique_lock<std::mutex> lock(holdGate.mutex);
    holdGate.started = true;
    holdGate.changed.notify_all();
    holdGate.changed.wait(lock, [] { return holdGate.released; });
    return nullptr;
}

// test_nested(): runs nestedKavla from inside the running script.
Kavla* nestedKavla = nullptr;
// Written by the two handlers below. A test presets it to the opposite of what it expects, so a
// handler that was never called shows up as a failure.
bool nestedResult = false;
ScriptValue testNested(EngineContext, int32_t, ScriptValue*)
{
    nestedResult = nestedKavla->exec();
    return nullptr;
}

// test_reload(): loads nestedKavla again from inside the running script.
ScriptValue testReload(EngineContext, int32_t, ScriptValue*)
{
    nestedResult = nestedKavla->load(scriptPath("quiet.kvs").c_str());
    return nullptr;
}

class KavlaThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerCapturingPhpWrite();
        api_add_primitive("test_hold", 0, testHold);
        api_add_primitive("test_nested", 0, testNested);
        api_add_primitive("test_reload", 0, testReload);
        // The captured text outlives a test on the same thread, so each test starts by emptying
        // it.
        capturedOutput().clear();
    }
    void TearDown() override
    {
        for (const std::string& path : scripts) {
            // The file goes before its folder, because a folder can only be removed once it is
            // empty.
            std::remove(path.c_str());
            std::remove(path.substr(0, path.rfind('/')).c_str());
        }
    }
    // Each call gets a folder of its own, so the fixed name case.kvs never collides. The path is
    // recorded for TearDown before a copy is returned.
    std::string script(const std::string& source)
    {
        scripts.push_back(writeTemporaryScript("case.kvs", source));
        return scripts.back();
    }
    std::vector<std::string> scripts;
};

TEST_F(KavlaThreadsTest, SecondRunWaitsOnceThenFailsWhileFirstRuns)
{
    Kavla first;
    Kavla second;
    ASSERT_TRUE(first.load(script("test_hold();\n").c_str())) << first.message;
    ASSERT_TRUE(second.load(scriptPath("cgi_echo.kvs").c_str())) << second.message;
    ASSERT_TRUE(second.set("x", std::int64_t{1}));

    bool firstResult = false;
    // firstResult is written on this thread and read only after join(), which makes the plain bool
    // safe to share.
    std::thread running([&] { firstResult = first.exec(); });
    {
        std::unique_lock<std::mutex> lock(holdGate.mutex);
        // Until started is set, the first run may not have the lock yet, and the second could win
        // it.
        holdGate.changed.wait(lock, [] { return holdGate.started; });
    }

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.exec());
    // The clock started before exec(), so the time must cover at least the one full wait.
    EXPECT_GE(std::chrono::steady_clock::now() - start, kRunLockBusyWait);
    EXPECT_STREQ(second.message, "Failed to enter critical section!");
    EXPECT_EQ(capturedOutput(), "") << "the refused script must not have run";

    {
        // The flag changes under the mutex, so the handler cannot check it, miss the change and
        // then sleep through the notification.
        std::lock_guard<std::mutex> lock(holdGate.mutex);
        holdGate.released = true;
    }
    holdGate.changed.notify_all();
    running.join();
    EXPECT_TRUE(firstResult) << first.message;

    // The lock was left: the second object runs now.
    EXPECT_TRUE(second.exec()) << second.message;
    // The value set before the refused run is still bound, so x prints as 1 without setting it
    // again.
    EXPECT_EQ(capturedOutput(), "x=1 (integer)\n");
}

TEST_F(KavlaThreadsTest, FailedRunLeavesTheLock)
{
    Kavla failing;
    ASSERT_TRUE(failing.load(scriptPath("fails.kvs").c_str()));
    EXPECT_FALSE(failing.exec());

    bool otherThreadRan = false;
    // The lock is recursive, so a retry on this thread would succeed even if the failed run had
    // kept it; only another thread can tell. A failed ASSERT leaves just the lambda, and
    // otherThreadRan then stays false.
    std::thread([&] {
        Kavla quiet;
        ASSERT_TRUE(quiet.load(scriptPath("quiet.kvs").c_str()));
        otherThreadRan = quiet.exec();
    }).join();
    EXPECT_TRUE(otherThreadRan);
}

TEST_F(KavlaThreadsTest, RunInsideARunOnTheSameThread)
{
    Kavla inner;
    ASSERT_TRUE(inner.load(scriptPath("cgi_echo.kvs").c_str()));
    ASSERT_TRUE(inner.set("inner", "yes"));
    nestedKavla = &inner;
    nestedResult = false;

    Kavla outer;
    ASSERT_TRUE(outer.load(script("php_write(\"outer \");\ntest_nested();\nphp_write(\"done\\n\");\n").c_str()));
    EXPECT_TRUE(outer.exec()) << outer.message;
    EXPECT_TRUE(nestedResult) << inner.message;
    // Both objects write into this thread's one buffer, so the inner text lands between the outer
    // script's two writes.
    EXPECT_EQ(capturedOutput(), "outer inner=yes (string)\ndone\n");
    // inner is a local of this test, so the pointer must not outlast it.
    nestedKavla = nullptr;
}

// The script calls back into the object that is running it, once through exec() and once through
// load(). Both must be refused without disturbing the run in progress.
TEST_F(KavlaThreadsTest, ObjectInItsOwnRunRefusesToRunOrLoadAgain)
{
    Kavla self;
    nestedKavla = &self;
    for (const char* call : {"test_nested", "test_reload"}) {
        const std::string source = std::string("php_write(\"a \");\n") + call + "();\nphp_write(\"b\\n\");\n";
        ASSERT_TRUE(self.load(script(source).c_str())) << self.message;
        ScriptModule running = self.module;
        // Preset to true, so that only a real refusal turns it false.
        nestedResult = true;
        capturedOutput().clear();
        // The handler returns null instead of raising an error, so the outer run still succeeds
        // while message keeps the refusal.
        EXPECT_TRUE(self.exec()) << call;
        EXPECT_FALSE(nestedResult) << call;
        EXPECT_STREQ(self.message, Kavla::kRunning) << call;
        EXPECT_EQ(self.module, running) << call << ": the running module must stay";
        EXPECT_EQ(capturedOutput(), "a b\n") << call;
    }
    // Once the run is over, both work again.
    EXPECT_TRUE(self.exec()) << self.message;
    EXPECT_TRUE(self.load(scriptPath("quiet.kvs").c_str())) << self.message;
    nestedKavla = nullptr;
}

}  // namespace
