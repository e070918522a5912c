// Arrays: ordered maps from text keys to values, in insertion order.
//
// Most arrays are lists filled in order, whose key at position p is the
// decimal text of p. Those keys are never stored: while every key is
// implied, `keys` is empty. Other keys ("name", "-1", 7 stored at position
// 2, a list filled backwards or sparsely) are stored per position, integers
// as integers (no text is made for them). Small integer keys that fill most
// of a range 0..2^k are found through a direct table indexed by the key;
// all others through an open-addressing table of positions by hash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "undo.h"
#include "value.h"

namespace kv {

struct Arr : Heap {
  std::vector<Value> vals;

  size_t size() const { return vals.size(); }
  // By integer key; an element at its own position is found at once.
  __attribute__((always_inline)) Value* find(int64_t n) {
    if (n >= 0) {
      size_t u = size_t(n);
      if (u < vals.size() && (keys.empty() || !keys[u])) return &vals[u];
      if (u < direct.size()) return direct[u] ? &vals[direct[u] - 1] : nullptr;
    }
    return findStored(n);
  }
  __attribute__((always_inline)) void set(int64_t n, Value v) {
    if (n >= 0 && uint64_t(n) < vals.size() && (keys.empty() || !keys[size_t(n)])) {
      noteWrite(size_t(n));
      vals[size_t(n)] = std::move(v);
      return;
    }
    if (keys.empty() && uint64_t(n) == vals.size()) {
      append(std::move(v));
      return;
    }
    setStored(n, std::move(v));
  }
  Value* find(std::string_view key);
  Value* find(const Value& key);  // integer, integral real or string
  void set(std::string_view key, Value v);
  void set(const Value& key, Value v);
  // Appends v at the end, under the decimal text of its position, or under
  // the next integer key that is free when an element already holds that one.
  void push(Value v);
  // Replaces the element at a position below size().
  void replaceAt(size_t pos, Value v) {
    noteWrite(pos);
    vals[pos] = std::move(v);
  }
  // Back to the first size elements, its element vector no larger than
  // capacity: the elements past them go, with their keys.
  void truncate(size_t size, size_t capacity);
  // Whether the key at a position is stored (not the position's own number).
  bool hasStoredKey(size_t pos) const { return !keys.empty() && keys[pos] != 0; }
  // The key at a position, as text.
  std::string keyText(size_t pos) const;
  Value keyValue(size_t pos) const;
  // Charges the running script (meter.h) for what the array's tables grew
  // by since it last did; called whenever they may have grown.
  void account();
  friend Value newArr(size_t reserve);
  // The bytes its tables take now.
  size_t tableBytes() const;
  // Under a memory limit, the run that last logged this array (undo.h), or
  // in which it was made; the elements below kept held values from before
  // that run, and logged is the array's entry in its log.
  uint64_t stamp = tlsUndoRun;
  uint32_t kept = 0;
  uint32_t logged = 0;
  ~Arr();

 private:
  // Per position: 0 while the key is implied; odd: the integer key n as
  // n * 2 + 1 (for |n| < 2^62); otherwise the Str* of a text key, or of an
  // integer key too large for that form.
  std::vector<uintptr_t> keys;
  // Positions + 1 of stored integer keys 0 <= n < direct.size(), by n;
  // 0 = none. Kept more than half full, like the array part of a Lua table.
  std::vector<uint32_t> direct;
  size_t inDirect = 0;
  // The other stored keys, by hash (see entry() in array.cpp); power-of-two
  // size, at most half full.
  std::vector<uint64_t> table;
  size_t hashed = 0;
  // Integer keys 0 <= n < 2^31 in the hash table, by bit length of n.
  size_t hashedByLength[32] = {0};
  // Bytes of the tables charged to a running script.
  size_t charged = 0;

  // Before the element at pos changes (pos == size(): one is added).
  __attribute__((always_inline)) void noteWrite(size_t pos) {
    if (__builtin_expect(stamp != tlsUndoRun || pos < kept, 0)) noteChange(pos);
  }
  void noteChange(size_t pos);
  // Appends with every key implied; the element vector's growth is charged
  // before it is made.
  __attribute__((always_inline)) void append(Value v) {
    // Past every element from before the run: only a new run's first
    // change of the array needs the log.
    if (__builtin_expect(stamp != tlsUndoRun, 0)) noteChange(vals.size());
    if (vals.size() == vals.capacity()) growVals();
    vals.push_back(std::move(v));
  }
  void growVals();
  void reindex();
  Value* findStored(int64_t n);
  void setStored(int64_t n, Value v);
  uint64_t* probe(uint32_t hash, int64_t n);
  uint64_t* probe(uint32_t hash, std::string_view text);
  void place(uint64_t entry);
  void insertStored(uintptr_t key, std::string_view text, uint32_t hash, uint64_t* free, Value v);
  void grow(const int64_t* pending);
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
