/*
 * Hashes text and integers under a 128-bit key drawn on first use and shared by both functions, so
 * results should not be stored for another run. The first call of either creates the key, and
 * later calls reuse it unchanged. Text goes through SipHash-1-3 in eight-byte words, integers
 * through a shorter mix of shifts and multiplications.
 */
#include "keyed_hash.h"

#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace kv {

namespace {

struct ProcessKey {
  uint64_t k0, k1;
  ProcessKey() {
    uint64_t k[2];
    size_t got = 0;
    while (got < sizeof k) {
      ssize_t n = getrandom(reinterpret_cast<char*>(k) + got, sizeof k - got, 0);
      if (n <= 0) break;
      got += size_t(n);
    }
    // A partly filled key is discarded: both words are set again here.
    if (got < sizeof k) {
      // No entropy source (a very old kernel): the clock, the process id and
      // where this library landed still differ from one process to the next.
      uint64_t t = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
      k[0] = t ^ (uint64_t(getpid()) << 32) ^ reinterpret_cast<uintptr_t>(this);
      k[1] = uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
    }
    k0 = k[0];
    k1 = k[1];
  }
};

const ProcessKey& processKey() {
  static const ProcessKey key;
  return key;
}

// b must stay within 1 to 63, since a shift by 64 is undefined.
inline uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct Sip {
  uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
  void absorb(uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

}  // namespace

uint64_t keyedTextHash(std::string_view bytes) {
  const ProcessKey& key = processKey();
  Sip s{key.k0 ^ 0x736f6d6570736575ull, key.k1 ^ 0x646f72616e646f6dull, key.k0 ^ 0x6c7967656e657261ull,
        key.k1 ^ 0x7465646279746573ull};
  const char* p = bytes.data();
  size_t n = bytes.size();
  size_t whole = n & ~size_t(7);
  for (size_t i = 0; i < whole; i += 8) {
    uint64_t m;
    std::memcpy(&m, p + i, 8);
    s.absorb(m);
  }
  // At most 7 bytes remain, leaving the top byte for the length modulo 256: for 11 bytes, 11 sits
  // in bits 56 to 63 and bytes 8 to 10 fill bits 0 to 23.
  uint64_t last = uint64_t(n) << 56;
  for (size_t i = whole; i < n; i++) last |= uint64_t(uint8_t(p[i])) << (8 * (i - whole));
  s.absorb(last);
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

uint64_t keyedIntHash(uint64_t n) {
  const ProcessKey& key = processKey();
  // Under one key each step is reversible, so distinct integers never share a full 64-bit hash.
  uint64_t x = (n ^ key.k0) + key.k1;
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

}  // namespace kv
