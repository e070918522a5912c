// Arrays: ordered maps from text keys to values, in insertion order.
//
// Most arrays are lists filled in order, whose key at position p is the
// decimal text of p. Those keys are never stored: a position's key slot is
// null while its key is implied. Only other keys ("name", "-1", "7" stored
// at position 2) are stored and indexed by a hash map, built on first need.
#pragma once

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "value.h"

namespace kv {

struct Arr : Heap {
  std::vector<Value> vals;
  std::vector<Str*> keys;  // empty while every key is implied
  std::unique_ptr<std::unordered_map<std::string_view, uint32_t>> index;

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
  // The key at a position, as text.
  std::string keyText(size_t pos) const;
  Value keyValue(size_t pos) const;
  ~Arr();

 private:
  void insertNamed(std::string_view key, Value v);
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
