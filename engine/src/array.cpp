#include "array.h"

#include <cmath>
#include <cstdio>
#include <new>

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

bool fitsTag(int64_t n) { return n > -kTaggedLimit && n < kTaggedLimit; }
uintptr_t intTag(int64_t n) { return uintptr_t(uint64_t(n) << 1 | 1u); }
bool isIntTag(uintptr_t k) { return k & 1u; }
int64_t tagInt(uintptr_t k) { return int64_t(k) >> 1; }
Str* tagStr(uintptr_t k) { return reinterpret_cast<Str*>(k); }

// An integer key's hash: its low 32 bits pick the table slot, so that keys
// of one aligned run of 16 land on neighbouring slots (a list filled
// backwards is filed and found front to back in memory, not at random)
// while the runs themselves are spread; its high 32 bits, a full mix of the
// key, tell apart the keys that share a run.
uint64_t intHash(int64_t n) {
  uint64_t u = uint64_t(n);
  uint64_t run = (u >> 4) * 0x9E3779B97F4A7C15ull;
  run ^= run >> 32;
  uint64_t home = ((run << 4) | (u & 15)) & 0xFFFFFFFFull;
  uint64_t check = u * 0xC2B2AE3D27D4EB4Full;
  check ^= check >> 29;
  return (check << 32) | home;
}

uint64_t textHash(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (char ch : s) h = (h ^ uint8_t(ch)) * 1099511628211ull;
  return h ^ (h >> 32);
}

}  // namespace

// The hash a stored key was filed under: integer keys by value (also the
// rare ones kept as text), text keys by their bytes.
uint64_t Arr::hashAt(size_t pos) const {
  uintptr_t k = keys[pos];
  if (isIntTag(k)) return intHash(tagInt(k));
  int64_t n;
  std::string_view text = tagStr(k)->view();
  return canonicalInt(text, n) ? intHash(n) : textHash(text);
}

namespace {
uint32_t entryPos(uint64_t e) { return uint32_t(e); }  // position + 1
bool sameHash(uint64_t e, uint64_t hash) { return (e >> 32) == (hash >> 32); }
}  // namespace

uint64_t* Arr::probe(uint64_t hash, int64_t n) {
  size_t mask = table.size() - 1;
  for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
    uint64_t& e = table[i];
    if (!e) return &e;
    if (!sameHash(e, hash)) continue;
    uintptr_t k = keys[entryPos(e) - 1];
    if (isIntTag(k) ? tagInt(k) == n : !fitsTag(n) && tagStr(k)->view() == intText(n)) return &e;
  }
}

uint64_t* Arr::probe(uint64_t hash, std::string_view text) {
  size_t mask = table.size() - 1;
  for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
    uint64_t& e = table[i];
    if (!e) return &e;
    if (!sameHash(e, hash)) continue;
    uintptr_t k = keys[entryPos(e) - 1];
    if (!isIntTag(k) && tagStr(k)->view() == text) return &e;
  }
}

// The integer key at a position, when it is one the direct table could hold.
bool Arr::directKey(size_t pos, int64_t& n) const {
  uintptr_t k = keys[pos];
  if (!isIntTag(k)) return false;
  n = tagInt(k);
  return n >= 0 && n < (int64_t(1) << 31);
}

// Files the stored key at position entry - 1 in the direct table or in the
// hash table (which has room for it).
void Arr::file(uint32_t entry, uint64_t hash) {
  int64_t n;
  if (directKey(entry - 1, n) && uint64_t(n) < direct.size()) {
    direct[size_t(n)] = entry;
    inDirect++;
    return;
  }
  size_t mask = table.size() - 1;
  size_t i = size_t(hash) & mask;
  while (table[i]) i = (i + 1) & mask;
  table[i] = (hash >> 32 << 32) | entry;
  hashed++;
}

// Makes room in the hash table for one more key. When it is full, first
// looks for the largest range 0..2^k that integer keys (the pending one
// too) fill more than half, as Lua sizes a table's array part, and moves
// those keys to the direct table: a list filled backwards or in any order
// is then read by index, not by hash. Keys are visited in position order,
// so the rebuild reads them front to back.
void Arr::grow(const int64_t* pending) {
  if (!table.empty() && (hashed + 1) * 2 <= table.size()) return;
  size_t counts[32] = {0};  // counts[b]: keys n with 2^(b-1) <= n < 2^b (counts[0]: n = 0)
  auto count = [&](int64_t n) {
    if (n < 0 || n >= (int64_t(1) << 31)) return;
    int b = 0;
    while ((int64_t(1) << b) <= n) b++;
    counts[b]++;
  };
  size_t oldDirect = direct.size();
  for (size_t pos = 0; pos < keys.size(); pos++) {
    int64_t n;
    if (directKey(pos, n) && uint64_t(n) >= oldDirect) count(n);
  }
  if (pending) count(*pending);
  size_t below = inDirect, best = oldDirect;
  for (int b = 0; b < 32; b++) {
    below += counts[b];
    size_t range = size_t(1) << b;
    if (range > best && below * 2 > range) best = range;
  }
  if (best > oldDirect) direct.resize(best, 0);
  size_t left = 0;
  for (size_t pos = 0; pos < keys.size(); pos++) {
    int64_t n;
    if (keys[pos] && !(directKey(pos, n) && uint64_t(n) < best)) left++;
  }
  size_t size = 16;
  while (size < (left + 1) * 4) size *= 2;  // a quarter full: room to double before the next rebuild
  table.assign(size, 0);
  hashed = 0;
  inDirect = 0;
  for (uint32_t e : direct)
    if (e) inDirect++;
  for (size_t pos = 0; pos < keys.size(); pos++) {
    int64_t n;
    if (!keys[pos] || (directKey(pos, n) && uint64_t(n) < oldDirect)) continue;  // filed already
    file(uint32_t(pos + 1), hashAt(pos));
  }
}

Value* Arr::findStored(int64_t n) {
  if (n >= 0 && uint64_t(n) < direct.size()) {
    uint32_t e = direct[size_t(n)];
    return e ? &vals[e - 1] : nullptr;
  }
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

void Arr::insertStored(uintptr_t key, Value v) {
  if (vals.size() >= UINT32_MAX - 1) throw std::bad_alloc();
  int64_t n = isIntTag(key) ? tagInt(key) : -1;
  if (!(n >= 0 && uint64_t(n) < direct.size())) grow(isIntTag(key) ? &n : nullptr);
  if (keys.empty()) keys.assign(vals.size(), 0);
  keys.push_back(key);
  vals.push_back(std::move(v));
  file(uint32_t(vals.size()), hashAt(vals.size() - 1));
}

void Arr::setStored(int64_t n, Value v) {
  if (Value* p = find(n)) { *p = std::move(v); return; }
  if (uint64_t(n) == vals.size()) {
    vals.push_back(std::move(v));
    if (!keys.empty()) keys.push_back(0);
    return;
  }
  insertStored(fitsTag(n) ? intTag(n) : reinterpret_cast<uintptr_t>(newStr(intText(n))), std::move(v));
}

void Arr::set(std::string_view key, Value v) {
  int64_t n;
  if (canonicalInt(key, n)) { set(n, std::move(v)); return; }
  if (Value* p = find(key)) { *p = std::move(v); return; }
  insertStored(reinterpret_cast<uintptr_t>(newStr(key)), std::move(v));
}

void Arr::set(const Value& key, Value v) {
  int64_t n;
  if (keyAsInt(key, n)) { set(n, std::move(v)); return; }
  if (key.t == Type::Str) { set(key.s->view(), std::move(v)); return; }
  set(std::string_view(toText(key)), std::move(v));
}

void Arr::push(Value v) {
  if (keys.empty()) {  // every key implied: the next one is free
    vals.push_back(std::move(v));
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

Arr::~Arr() {
  for (uintptr_t k : keys) {
    if (!k || isIntTag(k)) continue;
    Str* s = tagStr(k);
    if (--s->rc == 0) destroyHeap(Type::Str, s);
  }
}

Value newArr(size_t reserve) {
  Arr* a = new Arr();
  if (reserve) a->vals.reserve(reserve);
  return Value::adopt(Type::Arr, a);
}

}  // namespace kv
