// libkvoffice.so loaded the way a foreign host loads it (dlopen/dlsym), with
// guard bytes around every buffer it lends. Built with -DKV_SANITIZE=address
// the buffers are also exact-size heap blocks, so AddressSanitizer reports
// any access one byte past them, and LeakSanitizer any module left unfreed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Vec1 = int (*)(double*, int, const char*, char*);
using Vec2 = int (*)(double*, int, double*, int, const char*, char*);
using Mat = int (*)(double*, int, int, const char*, char*);
using KvTestFn = int (*)(const double*, char*);

// Differs from the payload's zero fill and from the 'x' fill of the message test, so a stray write
// of either into a guard shows.
constexpr unsigned char kGuard = 0xA5;
// A multiple of 8, so the payload behind the front guard stays aligned for the double pointers
// cast from it.
constexpr std::size_t kGuardBytes = 64;
constexpr std::size_t kMessageBytes = 256;

std::string scriptPath(const char* name) {
    return std::string(KVOFFICE_SCRIPTS) + "/" + name;
}

// One heap block: guard, payload of exactly `bytes`, guard.
class GuardedBlock {
public:
    explicit GuardedBlock(std::size_t bytes) : bytes_(bytes), block_(new unsigned char[bytes + 2 * kGuardBytes]) {
        std::memset(block_.get(), kGuard, bytes + 2 * kGuardBytes);
        // Zeroed doubles read as 0.0, which the second-vector test relies on for its expected
        // text.
        std::memset(payload(), 0, bytes);
    }
    unsigned char* payload() { return block_.get() + kGuardBytes; }
    // Finds writes only: a read past the payload leaves the guards as they were. The rear guard
    // starts at kGuardBytes + bytes_, directly after the last payload byte, so an overrun by a
    // single byte is seen.
    bool guardsIntact() const {
        for (std::size_t i = 0; i < kGuardBytes; ++i)
            if (block_[i] != kGuard || block_[kGuardBytes + bytes_ + i] != kGuard) return false;
        return true;
    }

private:
    std::size_t bytes_;
    std::unique_ptr<unsigned char[]> block_;
};

class KvofficeLoaded : public ::testing::Test {
protected:
    // Runs once before the tests, which share the handle. RTLD_NOW resolves the library's
    // undefined functions here, so a missing one fails the load and not a later call.
    static void SetUpTestSuite() {
        handle_ = dlopen(KVOFFICE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }
    // The cast is unchecked: F must match the exported C signature. EXPECT is used because gtest's
    // ASSERT macros cannot return from a function that yields a value.
    template <typename F>
    F symbol(const char* name) {
        void* address = dlsym(handle_, name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<F>(address);
    }
    static void* handle_;
};
void* KvofficeLoaded::handle_ = nullptr;

TEST_F(KvofficeLoaded, MessageWritesStayInsideTheBuffer) {
    auto vec1 = symbol<Vec1>("kv_vec1");
    std::vector<double> v(2, 1.0);
    for (const char* script : {"long_message.kvs", "echo_argument.kvs", "fail.kvs"}) {
        GuardedBlock message(kMessageBytes);
        std::memset(message.payload(), 'x', kMessageBytes);  // an unterminated argument
        // The result is ignored, as this test asks only where the message bytes land, whether the
        // script succeeds or fails.
        vec1(v.data(), 2, scriptPath(script).c_str(), reinterpret_cast<char*>(message.payload()));
        EXPECT_TRUE(message.guardsIntact()) << script;
        EXPECT_NE(std::memchr(message.payload(), 0, kMessageBytes), nullptr) << script;
    }
}

TEST_F(KvofficeLoaded, ExactSizeMessageBufferOnTheHeap) {
    auto vec1 = symbol<Vec1>("kv_vec1");
    std::unique_ptr<char[]> message(new char[kMessageBytes]);
    std::vector<double> v(1, 0.0);
    // The path has 5 + 700 + 4 = 709 characters, far more than a message holds, so the failure
    // text is expected to fill all 255 characters before the terminator.
    const std::string longPath = "/tmp/" + std::string(700, 'q') + ".kvs";
    std::strcpy(message.get(), "argument");
    EXPECT_EQ(vec1(v.data(), 1, longPath.c_str(), message.get()), 0);
    EXPECT_EQ(std::strlen(message.get()), kMessageBytes - 1);
    // The buffer is input and output at once: without this reset the previous call's error text
    // would become the next script's argument.
    std::strcpy(message.get(), "abc");
    vec1(v.data(), 1, scriptPath("long_message.kvs").c_str(), message.get());  // truncated or refused
    // strnlen stops at the buffer's end, so a lost terminator fails the check instead of reading
    // on.
    EXPECT_LT(strnlen(message.get(), kMessageBytes), kMessageBytes);
    std::strcpy(message.get(), "abc");
    EXPECT_EQ(vec1(v.data(), 1, scriptPath("echo_argument.kvs").c_str(), message.get()), 1);
    EXPECT_STREQ(message.get(), "got [abc] of 3");
}

TEST_F(KvofficeLoaded, VectorViewsAreBoundedByTheirCounts) {
    auto vec1 = symbol<Vec1>("kv_vec1");
    GuardedBlock vector(4 * sizeof(double));
    auto* v = reinterpret_cast<double*>(vector.payload());
    for (int i = 0; i < 4; ++i) v[i] = i + 1;
    char message[kMessageBytes] = "";
    // The refused view must leave the values alone, since the next call expects to double the
    // original 4.0 to 8.0.
    EXPECT_EQ(vec1(v, 4, scriptPath("view_past_vector.kvs").c_str(), message), 0);
    EXPECT_TRUE(vector.guardsIntact());
    EXPECT_EQ(vec1(v, 4, scriptPath("double.kvs").c_str(), message), 1) << message;
    EXPECT_EQ(v[3], 8.0);
    EXPECT_TRUE(vector.guardsIntact());
    // A negative count is refused before any change: v[0] is still 2.0, the 1.0 doubled once by
    // the call before.
    EXPECT_EQ(vec1(v, -1, scriptPath("view_empty.kvs").c_str(), message), 0);
    EXPECT_EQ(v[0], 2.0);
}

TEST_F(KvofficeLoaded, SecondVectorAndMatrixAreBounded) {
    auto vec2 = symbol<Vec2>("kv_vec2");
    auto mat = symbol<Mat>("kv_mat");
    // Different lengths, so that counts passed in the wrong order would show in the "3 2" of the
    // expected text.
    GuardedBlock a(3 * sizeof(double)), b(2 * sizeof(double));
    char message[kMessageBytes] = "";
    EXPECT_EQ(vec2(reinterpret_cast<double*>(a.payload()), 3, reinterpret_cast<double*>(b.payload()), 2,
                   scriptPath("dot.kvs").c_str(), message),
              1)
        << message;
    EXPECT_STREQ(message, "0 3 2");
    GuardedBlock m(6 * sizeof(double));
    EXPECT_EQ(mat(reinterpret_cast<double*>(m.payload()), 2, 3, scriptPath("view_past_matrix.kvs").c_str(), message), 0);
    EXPECT_EQ(mat(reinterpret_cast<double*>(m.payload()), 2, 3, scriptPath("matrix.kvs").c_str(), message), 1)
        << message;
    // Index 5 is row 1, column 2 of the 2 x 3 matrix: 1 * 3 + 2. The block began zeroed, so the
    // value comes from the script.
    EXPECT_EQ(reinterpret_cast<double*>(m.payload())[5], 102.0);
    EXPECT_TRUE(a.guardsIntact() && b.guardsIntact() && m.guardsIntact());
}

TEST_F(KvofficeLoaded, KvTestWritesBoundedText) {
    auto test = symbol<KvTestFn>("kv_test");
    GuardedBlock out(kMessageBytes);
    // Extremes of double: the largest magnitude, the smallest normal, the smallest subnormal and
    // negative zero, whose sign must survive. With six significant digits, -5e-324 prints as
    // -4.94066e-324.
    const double values[] = {-1.7976931348623157e308, -2.2250738585072014e-308, -5e-324, -0.0};
    EXPECT_EQ(test(values, reinterpret_cast<char*>(out.payload())), 9);
    EXPECT_STREQ(reinterpret_cast<char*>(out.payload()), "-1.79769e+308, -2.22507e-308, -4.94066e-324, -0");
    EXPECT_TRUE(out.guardsIntact());
}

TEST_F(KvofficeLoaded, ConcurrentCallersShareNothing) {
    auto vec1 = symbol<Vec1>("kv_vec1");
    constexpr int kThreads = 4;
    constexpr int kCalls = 25;
    // Sized before any thread starts, so the outer vectors never reallocate while threads use
    // them. Each thread touches only the elements at its own index, hence no lock.
    std::vector<std::vector<double>> vectors(kThreads);
    std::vector<int> succeeded(kThreads, 0);
    std::vector<std::string> answers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        vectors[t].assign(3 + t, 1.0);
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, t] {
            for (int call = 0; call < kCalls; ++call) {
                char message[kMessageBytes];
                std::snprintf(message, sizeof message, "thread %d", t);
                // Adds 1 for each success, so a single failed call leaves the sum below kCalls.
                succeeded[t] += vec1(vectors[t].data(), 3 + t, scriptPath("double.kvs").c_str(), message);
                answers[t] = message;
            }
        });
    }
    // The results may be read only after every thread has ended.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(succeeded[t], kCalls);
        EXPECT_EQ(answers[t], "thread " + std::to_string(t));  // untouched by the script
        // Doubling a power of two is exact, so comparing with == is sound.
        for (double x : vectors[t]) EXPECT_EQ(x, 33554432.0);  // 2^25
    }
}

}  // namespace
