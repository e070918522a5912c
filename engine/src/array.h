// Arrays: ordered maps from text keys to values, in insertion order.
//
// Most arrays are lists filled in order, whose key at position p is the
// decimal text of p. Those keys are never stored: while every key is
// implied, `keys` is empty. Other keys ("name", "-1", 7 stored at position
// 2, a list filled backwards or sparsely) are stored per position, integers
// as integers (no text is made for them), and found through one
// open-addressing table of positions, built on first need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "value.h"

namespace kv {

struct Arr : Heap {
  std::vector<Value> vals;

  size_t size() const { return vals.size(); }
  Value* find(int64_t n);
  Value* find(std::string_view key);
  Value* find(const Value& key);  // integer, integral real or string
  void set(int64_t n, Value v);
  void set(std::string_view key, Value v);
  void set(const Value& key, Value v);
  // Appends v at the end, under the decimal text of its position, or under
  // the next integer key that is free when an element already holds that one.
  void push(Value v);
  // Whether the key at a position is stored (not the position's own number).
  bool hasStoredKey(size_t pos) const { return !keys.empty() && keys[pos] != 0; }
  // The key at a position, as text.
  std::string keyText(size_t pos) const;
  Value keyValue(size_t pos) const;
  ~Arr();

 private:
  // Per position: 0 while the key is implied; odd: the integer key n as
  // n * 2 + 1 (for |n| < 2^62); otherwise the Str* of a text key, or of an
  // integer key too large for that form.
  std::vector<uintptr_t> keys;
  // Positions + 1 of stored keys by hash; 0 = free. Power-of-two size.
  std::vector<uint32_t> table;
  size_t stored = 0;

  uint32_t* probe(uint64_t hash, int64_t n);
  uint32_t* probe(uint64_t hash, std::string_view text);
  void insertStored(uintptr_t key, uint64_t hash, Value v);
  void grow();
  uint64_t hashAt(size_t pos) const;
};

Value newArr(size_t reserve = 0);
// True when text is exactly the decimal form of an int64 ("0", "-12"; not "012", "+1", "-0").
bool canonicalInt(std::string_view text, int64_t& out);
// A subscript's key: integers and integral reals as numbers, everything else as text.
bool keyAsInt(const Value& key, int64_t& n);
// Only numbers and strings name elements: two different arrays or objects
// would otherwise meet under one printed text ("[1]", "<user TPA>").
inline bool validKey(const Value& key) { return key.isNumber() || key.t == Type::Str; }

}  // namespace kv
