// Binding keys crafted against the engine's old, unkeyed hashes costs about
// what as many ordinary keys cost: the hashes are keyed per process now.
#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <vector>

#include "flood_keys.h"
#include "kvlib.h"

namespace {

double cpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Binds every key into a fresh array the way a web host fills its request
// parameters (values made with no context, outside any run); the CPU time
// of the fastest of a few rounds, and the array's size as a check.
double bindSeconds(const std::vector<std::string>& keys, int rounds, int32_t& size) {
  double best = 1e300;
  for (int r = 0; r < rounds; r++) {
    double start = cpuSeconds();
    ScriptValue a = api_create_array(nullptr, 32);
    for (const std::string& k : keys) api_set_array_object(nullptr, a, k.c_str(), api_create_string(nullptr, "v"));
    double spent = cpuSeconds() - start;
    if (spent < best) best = spent;
    size = api_get_array_size(a);
  }
  return best;
}

TEST(Flood, CraftedKeysAreWhatTheyClaim) {
  std::vector<std::string> ints = kv_flood::integerKeys(1000);
  for (const std::string& k : ints) {
    ASSERT_EQ(kv_flood::oldIntHash(std::stoll(k)), kv_flood::oldIntHash(std::stoll(ints[0]))) << k;
    ASSERT_EQ(std::to_string(std::stoll(k)), k);  // read back as the same integer key
  }
  std::vector<std::string> texts = kv_flood::textKeys(200, 12);
  ASSERT_EQ(texts.size(), 200u);
  for (const std::string& k : texts) ASSERT_EQ(kv_flood::oldTextHash(k) & 0xfff, 0u) << k;
}

// 6,000 integer keys that all had one old hash (each insertion probed past
// every earlier key: 18 million probes) against 6,000 ordinary ones.
TEST(Flood, IntegerKeysWithOneOldHashBindAsFastAsOrdinaryOnes) {
  const size_t n = 6000;
  int32_t crafted_size = 0, ordinary_size = 0;
  double ordinary = bindSeconds(kv_flood::ordinaryIntegerKeys(n), 3, ordinary_size);
  double crafted = bindSeconds(kv_flood::integerKeys(n), 3, crafted_size);
  EXPECT_EQ(crafted_size, int32_t(n + 0));
  EXPECT_EQ(ordinary_size, int32_t(n + 0));
  EXPECT_LT(crafted, 3 * ordinary + 0.005) << "crafted " << crafted << " s, ordinary " << ordinary << " s";
}

// Text keys sharing the lowest 15 bits of their old hash: the table's whole
// index while it holds 6,000 keys.
TEST(Flood, TextKeysSharingOldHashBitsBindAsFastAsOrdinaryOnes) {
  const size_t n = 6000;
  int32_t crafted_size = 0, ordinary_size = 0;
  double ordinary = bindSeconds(kv_flood::ordinaryTextKeys(n), 5, ordinary_size);
  double crafted = bindSeconds(kv_flood::textKeys(n, 15), 5, crafted_size);
  EXPECT_EQ(crafted_size, int32_t(n));
  EXPECT_EQ(ordinary_size, int32_t(n));
  EXPECT_LT(crafted, 3 * ordinary + 0.002) << "crafted " << crafted << " s, ordinary " << ordinary << " s";
}

}  // namespace
