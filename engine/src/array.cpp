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

uint64_t intHash(int64_t n) {
  uint64_t x = uint64_t(n) * 0x9E3779B97F4A7C15ull;
  return x ^ (x >> 29);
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

uint32_t* Arr::probe(uint64_t hash, int64_t n) {
  size_t mask = table.size() - 1;
  for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
    uint32_t& e = table[i];
    if (!e) return &e;
    uintptr_t k = keys[e - 1];
    if (isIntTag(k) ? tagInt(k) == n : !fitsTag(n) && tagStr(k)->view() == intText(n)) return &e;
  }
}

uint32_t* Arr::probe(uint64_t hash, std::string_view text) {
  size_t mask = table.size() - 1;
  for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
    uint32_t& e = table[i];
    if (!e) return &e;
    uintptr_t k = keys[e - 1];
    if (!isIntTag(k) && tagStr(k)->view() == text) return &e;
  }
}

// Keeps the table at most half full.
void Arr::grow() {
  if (!table.empty() && (stored + 1) * 2 <= table.size()) return;
  std::vector<uint32_t> old;
  old.swap(table);
  table.assign(old.empty() ? 16 : old.size() * 2, 0);
  size_t mask = table.size() - 1;
  for (uint32_t e : old) {
    if (!e) continue;
    size_t i = size_t(hashAt(e - 1)) & mask;
    while (table[i]) i = (i + 1) & mask;
    table[i] = e;
  }
}

Value* Arr::find(int64_t n) {
  if (n >= 0 && uint64_t(n) < vals.size() && (keys.empty() || !keys[size_t(n)])) return &vals[size_t(n)];
  if (!stored) return nullptr;
  uint32_t* e = probe(intHash(n), n);
  return *e ? &vals[*e - 1] : nullptr;
}

Value* Arr::find(std::string_view key) {
  int64_t n;
  if (canonicalInt(key, n)) return find(n);
  if (!stored) return nullptr;
  uint32_t* e = probe(textHash(key), key);
  return *e ? &vals[*e - 1] : nullptr;
}

Value* Arr::find(const Value& key) {
  int64_t n;
  if (keyAsInt(key, n)) return find(n);
  if (key.t == Type::Str) return find(key.s->view());
  return find(std::string_view(toText(key)));
}

void Arr::insertStored(uintptr_t key, uint64_t hash, Value v) {
  if (vals.size() >= UINT32_MAX - 1) throw std::bad_alloc();
  grow();
  if (keys.empty()) keys.assign(vals.size(), 0);
  keys.push_back(key);
  vals.push_back(std::move(v));
  stored++;
  size_t mask = table.size() - 1;
  size_t i = size_t(hash) & mask;
  while (table[i]) i = (i + 1) & mask;
  table[i] = uint32_t(vals.size());
}

void Arr::set(int64_t n, Value v) {
  if (Value* p = find(n)) { *p = std::move(v); return; }
  if (uint64_t(n) == vals.size()) {
    vals.push_back(std::move(v));
    if (!keys.empty()) keys.push_back(0);
    return;
  }
  uintptr_t key = fitsTag(n) ? intTag(n) : reinterpret_cast<uintptr_t>(newStr(intText(n)));
  insertStored(key, intHash(n), std::move(v));
}

void Arr::set(std::string_view key, Value v) {
  int64_t n;
  if (canonicalInt(key, n)) { set(n, std::move(v)); return; }
  if (Value* p = find(key)) { *p = std::move(v); return; }
  insertStored(reinterpret_cast<uintptr_t>(newStr(key)), textHash(key), std::move(v));
}

void Arr::set(const Value& key, Value v) {
  int64_t n;
  if (keyAsInt(key, n)) { set(n, std::move(v)); return; }
  if (key.t == Type::Str) { set(key.s->view(), std::move(v)); return; }
  set(std::string_view(toText(key)), std::move(v));
}

void Arr::push(Value v) {
  if (!stored) {  // every key implied: the next one is free
    vals.push_back(std::move(v));
    if (!keys.empty()) keys.push_back(0);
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
