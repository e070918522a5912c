#include "array.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <new>

#include "keyed_hash.h"
#include "meter.h"

namespace kv {

bool canonicalInt(std::string_view s, int64_t& out) {
  size_t i = 0;
  bool neg = false;
  if (!s.empty() && s[0] == '-') { neg = true; i = 1; }
  size_t digits = s.size() - i;
  if (digits == 0 || digits > 19) return false;
  if (s[i] == '0' && (digits > 1 || neg)) return false;
  uint64_t v = 0;
  for (; i < s.size(); i++) {
    char c = s[i];
    if (c < '0' || c > '9') return false;
    uint64_t nv = v * 10 + uint64_t(c - '0');
    if (nv / 10 != v) return false;
    v = nv;
  }
  if (neg) {
    if (v > uint64_t(INT64_MAX) + 1) return false;
    out = int64_t(0 - v);
  } else {
    if (v > uint64_t(INT64_MAX)) return false;
    out = int64_t(v);
  }
  return true;
}

bool keyAsInt(const Value& key, int64_t& n) {
  if (key.t == Type::Int) { n = key.i; return true; }
  if (key.t == Type::Real && std::isfinite(key.d) && key.d == std::floor(key.d) &&
      std::fabs(key.d) < 9.2e18) {
    n = int64_t(key.d);
    return true;
  }
  if (key.t == Type::Str) return canonicalInt(key.s->view(), n);
  return false;
}

static std::string intText(int64_t n) {
  char buf[24];
  int len = snprintf(buf, sizeof buf, "%lld", (long long)n);
  return std::string(buf, size_t(len));
}

namespace {

constexpr int64_t kTaggedLimit = int64_t(1) << 62;
constexpr int64_t kDirectLimit = int64_t(1) << 31;

bool fitsTag(int64_t n) { return n > -kTaggedLimit && n < kTaggedLimit; }
uintptr_t intTag(int64_t n) { return uintptr_t(uint64_t(n) << 1 | 1u); }
bool isIntTag(uintptr_t k) { return k & 1u; }
int64_t tagInt(uintptr_t k) { return int64_t(k) >> 1; }
Str* tagStr(uintptr_t k) { return reinterpret_cast<Str*>(k); }

// An integer key's hash: keys of one aligned run of 16 land on neighbouring
// slots (a list filled backwards is filed front to back in memory, not at
// random), while the runs themselves are spread by a mix keyed per process,
// so that nobody can pick runs that crowd one part of the table.
uint32_t intHash(int64_t n) {
  uint64_t u = uint64_t(n);
  uint64_t run = keyedIntHash(u >> 4);
  return uint32_t((run << 4) | (u & 15));
}

uint32_t textHash(std::string_view s) { return uint32_t(keyedTextHash(s)); }

// A hash table entry: the key's 32-bit hash above, its position + 1 below
// (0: a free slot). The hash both places the entry again when the table
// grows and tells most other keys apart without reading them.
uint64_t entry(uint32_t hash, uint32_t posPlusOne) { return uint64_t(hash) << 32 | posPlusOne; }
uint32_t entryPos(uint64_t e) { return uint32_t(e); }
uint32_t entryHash(uint64_t e) { return uint32_t(e >> 32); }

// The bit length of n (0 for 0): integer keys are counted by it to find the
// ranges 0..2^k they fill.
int bitLength(int64_t n) {
  int b = 0;
  while ((int64_t(1) << b) <= n) b++;
  return b;
}

}  // namespace

uint64_t* Arr::probe(uint32_t hash, int64_t n) {
  size_t mask = table.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    uint64_t& e = table[i];
    if (!e) return &e;
    if (entryHash(e) != hash) continue;
    uintptr_t k = keys[entryPos(e) - 1];
    if (isIntTag(k) ? tagInt(k) == n : !fitsTag(n) && tagStr(k)->view() == intText(n)) return &e;
  }
}

uint64_t* Arr::probe(uint32_t hash, std::string_view text) {
  size_t mask = table.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    uint64_t& e = table[i];
    if (!e) return &e;
    if (entryHash(e) != hash) continue;
    uintptr_t k = keys[entryPos(e) - 1];
    if (!isIntTag(k) && tagStr(k)->view() == text) return &e;
  }
}

// Puts an entry into the hash table, which has room for it.
void Arr::place(uint64_t e) {
  size_t mask = table.size() - 1;
  size_t i = entryHash(e) & mask;
  while (table[i]) i = (i + 1) & mask;
  table[i] = e;
}

// Makes room in the hash table for one more key. When it is full, first
// looks for the largest range 0..2^k that integer keys (the pending one
// too) fill more than half, as Lua sizes a table's array part, and moves
// those keys to the direct table: a list filled backwards or in any order
// is then read by index, not by hash.
void Arr::grow(const int64_t* pending) {
  if (!table.empty() && (hashed + 1) * 2 <= table.size()) return;
  size_t counts[32];
  for (int b = 0; b < 32; b++) counts[b] = hashedByLength[b];
  if (pending && *pending >= 0 && *pending < kDirectLimit) counts[bitLength(*pending)]++;
  size_t below = inDirect, best = direct.size();
  for (int b = 0; b < 32; b++) {
    below += counts[b];
    size_t range = size_t(1) << b;
    if (range > best && below * 2 > range) best = range;
  }
  std::vector<uint64_t> old;
  old.swap(table);
  if (best > direct.size()) {
    direct.resize(best, 0);
    for (uint64_t& e : old) {
      if (!e) continue;
      uintptr_t k = keys[entryPos(e) - 1];
      if (!isIntTag(k) || tagInt(k) < 0 || uint64_t(tagInt(k)) >= best) continue;
      direct[size_t(tagInt(k))] = entryPos(e);
      inDirect++;
      hashed--;
      e = 0;
    }
    for (int b = 0; b < 32 && (size_t(1) << b) <= best; b++) hashedByLength[b] = 0;
  }
  size_t size = 16;
  while (size < (hashed + 1) * 4) size *= 2;  // a quarter full: room to double before the next rebuild
  table.assign(size, 0);
  for (uint64_t e : old)
    if (e) place(e);
}

Value* Arr::findStored(int64_t n) {
  if (!hashed) return nullptr;
  uint64_t* e = probe(intHash(n), n);
  return *e ? &vals[entryPos(*e) - 1] : nullptr;
}

Value* Arr::find(std::string_view key) {
  int64_t n;
  if (canonicalInt(key, n)) return find(n);
  if (!hashed) return nullptr;
  uint64_t* e = probe(textHash(key), key);
  return *e ? &vals[entryPos(*e) - 1] : nullptr;
}

Value* Arr::find(const Value& key) {
  int64_t n;
  if (keyAsInt(key, n)) return find(n);
  if (key.t == Type::Str) return find(key.s->view());
  return find(std::string_view(toText(key)));
}

// Appends a new key known to be absent, with its hash; free is the hash
// table's free slot where the search for it ended (null if none). The key
// is an integer's tag, or 0 for the text, whose string is made only once
// the log and the element vector have taken their charges: a run failing
// on the limit there would otherwise leave the string owned by nobody, and
// its bytes counted for good.
void Arr::insertStored(uintptr_t key, std::string_view text, uint32_t hash, uint64_t* free, Value v) {
  if (vals.size() >= UINT32_MAX - 1) throw std::bad_alloc();
  noteWrite(vals.size());
  if (vals.size() == vals.capacity()) growVals();
  int64_t n = isIntTag(key) ? tagInt(key) : -1;
  bool toDirect = n >= 0 && uint64_t(n) < direct.size();
  if (!toDirect && (!free || (hashed + 1) * 2 > table.size())) {
    grow(isIntTag(key) ? &n : nullptr);
    toDirect = n >= 0 && uint64_t(n) < direct.size();
    free = nullptr;
  }
  Str* made = key ? nullptr : newStr(text);
  if (made) key = reinterpret_cast<uintptr_t>(made);
  try {
    if (keys.empty()) keys.assign(vals.size(), 0);
    keys.push_back(key);
  } catch (...) {
    if (made) destroyHeap(Type::Str, made);
    throw;
  }
  vals.push_back(std::move(v));
  uint32_t pos = uint32_t(vals.size());
  if (toDirect) {
    direct[size_t(n)] = pos;
    inDirect++;
    account();
    return;
  }
  if (free) *free = entry(hash, pos);
  else place(entry(hash, pos));
  hashed++;
  if (n >= 0 && n < kDirectLimit) hashedByLength[bitLength(n)]++;
  account();
}

void Arr::setStored(int64_t n, Value v) {
  if (n >= 0 && uint64_t(n) < direct.size()) {
    if (uint32_t pos = direct[size_t(n)]) replaceAt(pos - 1, std::move(v));
    else insertStored(intTag(n), {}, 0, nullptr, std::move(v));  // (an implied key n was found by set)
    return;
  }
  uint32_t hash = intHash(n);
  uint64_t* free = nullptr;
  if (!table.empty()) {
    free = probe(hash, n);
    if (*free) {
      replaceAt(entryPos(*free) - 1, std::move(v));
      return;
    }
  }
  if (uint64_t(n) == vals.size()) {
    append(std::move(v));
    if (!keys.empty()) keys.push_back(0);
    account();
    return;
  }
  if (fitsTag(n)) insertStored(intTag(n), {}, hash, free, std::move(v));
  else insertStored(0, intText(n), hash, free, std::move(v));
}

void Arr::set(std::string_view key, Value v) {
  int64_t n;
  if (canonicalInt(key, n)) { set(n, std::move(v)); return; }
  uint32_t hash = textHash(key);
  uint64_t* free = nullptr;
  if (!table.empty()) {
    free = probe(hash, key);
    if (*free) {
      replaceAt(entryPos(*free) - 1, std::move(v));
      return;
    }
  }
  insertStored(0, key, hash, free, std::move(v));
}

void Arr::set(const Value& key, Value v) {
  int64_t n;
  if (keyAsInt(key, n)) { set(n, std::move(v)); return; }
  if (key.t == Type::Str) { set(key.s->view(), std::move(v)); return; }
  set(std::string_view(toText(key)), std::move(v));
}

void Arr::push(Value v) {
  if (keys.empty()) {  // every key implied: the next one is free
    append(std::move(v));
    return;
  }
  int64_t n = int64_t(vals.size());
  while (find(n)) n++;  // only a stored key past the end can be found here
  set(n, std::move(v));
}

std::string Arr::keyText(size_t pos) const {
  if (!hasStoredKey(pos)) return intText(int64_t(pos));
  uintptr_t k = keys[pos];
  return isIntTag(k) ? intText(tagInt(k)) : std::string(tagStr(k)->view());
}

Value Arr::keyValue(size_t pos) const {
  if (hasStoredKey(pos) && !isIntTag(keys[pos])) {
    Str* s = tagStr(keys[pos]);
    s->rc++;
    return Value::adopt(Type::Str, s);
  }
  return strValue(keyText(pos));
}

size_t Arr::tableBytes() const {
  return heapBytes(sizeof(Arr)) + vals.capacity() * sizeof(Value) + keys.capacity() * sizeof(uintptr_t) +
         direct.capacity() * sizeof(uint32_t) + table.capacity() * sizeof(uint64_t);
}

void Arr::account() {
  size_t now = tableBytes();
  if (now <= charged || !runningContext()) return;
  if (chargeBytes(now - charged)) charged = now;  // may fail the run; the array stays whole
}

// Doubles the element vector, as push_back would, once its bytes are charged.
void Arr::growVals() {
  size_t cap = vals.capacity() ? vals.capacity() * 2 : 1;
  if (cap > size_t(UINT32_MAX)) throw std::bad_alloc();
  size_t more = (cap - vals.capacity()) * sizeof(Value);
  if (chargeBytes(more)) charged += more;
  vals.reserve(cap);
}

void Arr::noteChange(size_t pos) {
  UndoLog* log = currentUndo();
  if (!log) {  // logged by a run that has ended
    stamp = tlsUndoRun;
    kept = 0;
    return;
  }
  if (stamp != tlsUndoRun) log->track(this);
  if (pos < kept) log->keep(this, pos);
}

void Arr::truncate(size_t size, size_t capacity) {
  if (size < vals.size()) {
    std::vector<Value> gone(std::make_move_iterator(vals.begin() + std::ptrdiff_t(size)),
                            std::make_move_iterator(vals.end()));
    vals.resize(size);
    if (!keys.empty()) {
      bool stored = false;
      for (size_t p = 0; p < keys.size(); p++) {
        uintptr_t k = keys[p];
        if (p < size) {
          stored = stored || k;
          continue;
        }
        if (!k || isIntTag(k)) continue;
        Str* s = tagStr(k);
        if (--s->rc == 0) destroyHeap(Type::Str, s);
      }
      keys.resize(size);
      if (!stored) keys.clear();
      keys.shrink_to_fit();
    }
    if (vals.capacity() > capacity) vals.shrink_to_fit();
    reindex();
  }
  size_t now = tableBytes();
  if (now < charged) {
    releaseBytes(charged - now);
    charged = now;
  }
}

// Files every stored key anew, after keys went.
void Arr::reindex() {
  direct.clear();
  direct.shrink_to_fit();
  inDirect = 0;
  table.clear();
  table.shrink_to_fit();
  hashed = 0;
  for (size_t& n : hashedByLength) n = 0;
  for (size_t p = 0; p < keys.size(); p++) {
    uintptr_t k = keys[p];
    if (!k) continue;
    bool isInt = isIntTag(k);
    int64_t n = -1;
    uint32_t hash;
    if (isInt) {
      n = tagInt(k);
      hash = intHash(n);
    } else {
      int64_t big;
      std::string_view text = tagStr(k)->view();
      hash = canonicalInt(text, big) ? intHash(big) : textHash(text);
    }
    bool toDirect = isInt && n >= 0 && uint64_t(n) < direct.size();
    if (!toDirect && (hashed + 1) * 2 > table.size()) {
      grow(isInt ? &n : nullptr);
      toDirect = isInt && n >= 0 && uint64_t(n) < direct.size();
    }
    if (toDirect) {
      direct[size_t(n)] = uint32_t(p + 1);
      inDirect++;
      continue;
    }
    place(entry(hash, uint32_t(p + 1)));
    hashed++;
    if (isInt && n >= 0 && n < kDirectLimit) hashedByLength[bitLength(n)]++;
  }
}

Arr::~Arr() {
  releaseBytes(charged);
  for (uintptr_t k : keys) {
    if (!k || isIntTag(k)) continue;
    Str* s = tagStr(k);
    if (--s->rc == 0) destroyHeap(Type::Str, s);
  }
}

Value newArr(size_t reserve) {
  // Charged before it is taken: keys(a) of a large array asks for much.
  size_t bytes = heapBytes(sizeof(Arr)) + reserve * sizeof(Value);
  bool charged = chargeBytes(bytes);
  Value r = Value::adopt(Type::Arr, new Arr());
  if (charged) r.a->charged = bytes;
  if (reserve) r.a->vals.reserve(reserve);
  return r;
}

}  // namespace kv
