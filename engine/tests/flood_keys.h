// Array keys crafted against the unkeyed hashes the engine once used, as an
// attacker would craft a form body: every key lands in one part of the
// table, so that each insertion probes past all the earlier ones. Tests and
// the benchmark bind them and compare with as many ordinary keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv_flood {

// The old hash of an integer key: runs of 16 keys spread by a fixed
// multiplicative mix, folded to 32 bits.
inline uint32_t oldIntHash(int64_t n) {
  uint64_t u = uint64_t(n);
  uint64_t run = (u >> 4) * 0x9E3779B97F4A7C15ull;
  run ^= run >> 32;
  return uint32_t((run << 4) | (u & 15));
}

// The old hash of a text key: 64-bit FNV-1a folded to 32 bits.
inline uint32_t oldTextHash(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (char ch : s) h = (h ^ uint8_t(ch)) * 1099511628211ull;
  return uint32_t(h ^ (h >> 32));
}

// Integer keys (decimal texts, as a form body carries them) whose old hashes
// are all equal: the mix is invertible, so any product whose two halves
// differ by the same bits gives a key.
inline std::vector<std::string> integerKeys(size_t count) {
  const uint64_t inverse = 0xf1de83e19937733dull;  // of 0x9E3779B97F4A7C15 modulo 2^64
  std::vector<std::string> keys;
  keys.reserve(count);
  for (uint64_t hi = 1; keys.size() < count; hi++) {
    uint64_t run = hi << 32 | (uint32_t(hi) ^ 0x5bd1e995u);
    uint64_t v = run * inverse;
    if (v >> 59) continue;  // the key must stay a positive int64 after << 4
    keys.push_back(std::to_string(int64_t(v << 4)));
  }
  return keys;
}

// Text keys of the form "k" and seven letters or digits whose old hashes
// share their lowest bits: found by walking the names in order, each name's
// hash one multiplication past its parent's.
inline std::vector<std::string> textKeys(size_t count, int bits) {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const uint32_t mask = (uint32_t(1) << bits) - 1;
  std::vector<std::string> keys;
  keys.reserve(count);
  std::string name = "k0000000";
  uint64_t state[9];
  state[0] = 1469598103934665603ull;
  state[1] = (state[0] ^ uint8_t('k')) * 1099511628211ull;
  int index[8] = {0};
  const int depth = 8;
  int level = 1;
  while (keys.size() < count) {
    if (level == depth) {
      uint64_t h = state[depth];
      if ((uint32_t(h ^ (h >> 32)) & mask) == 0) keys.push_back(name);
      level--;
      continue;
    }
    if (index[level] == 36) {
      index[level] = 0;
      if (--level == 0) break;
      continue;
    }
    name[size_t(level)] = kAlphabet[index[level]++];
    state[level + 1] = (state[level] ^ uint8_t(name[size_t(level)])) * 1099511628211ull;
    level++;
  }
  return keys;
}

// Ordinary keys: field names a form would carry, and large integers.
inline std::vector<std::string> ordinaryTextKeys(size_t count) {
  std::vector<std::string> keys;
  keys.reserve(count);
  for (size_t i = 0; i < count; i++) keys.push_back("field" + std::to_string(i * 7919 % 1000003) + "_" + std::to_string(i));
  return keys;
}
inline std::vector<std::string> ordinaryIntegerKeys(size_t count) {
  std::vector<std::string> keys;
  keys.reserve(count);
  uint64_t x = 88172645463325252ull;
  for (size_t i = 0; i < count; i++) {
    x ^= x << 13; x ^= x >> 7; x ^= x << 17;
    keys.push_back(std::to_string(int64_t(x >> 1) | 1));
  }
  return keys;
}

}  // namespace kv_flood
