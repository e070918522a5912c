#include "array.h"

#include <cmath>
#include <cstdio>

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

Value* Arr::find(int64_t n) {
  if (n >= 0 && uint64_t(n) < vals.size() && (keys.empty() || !keys[size_t(n)])) return &vals[size_t(n)];
  if (!index) return nullptr;
  char buf[24];
  int len = snprintf(buf, sizeof buf, "%lld", (long long)n);
  auto it = index->find(std::string_view(buf, size_t(len)));
  return it == index->end() ? nullptr : &vals[it->second];
}

Value* Arr::find(std::string_view key) {
  int64_t n;
  if (canonicalInt(key, n)) return find(n);
  if (!index) return nullptr;
  auto it = index->find(key);
  return it == index->end() ? nullptr : &vals[it->second];
}

Value* Arr::find(const Value& key) {
  int64_t n;
  if (keyAsInt(key, n)) return find(n);
  if (key.t == Type::Str) return find(key.s->view());
  return find(std::string_view(toText(key)));
}

void Arr::set(int64_t n, Value v) {
  if (Value* p = find(n)) { *p = std::move(v); return; }
  if (uint64_t(n) == vals.size()) {
    vals.push_back(std::move(v));
    if (!keys.empty()) keys.push_back(nullptr);
    return;
  }
  insertNamed(intText(n), std::move(v));
}

void Arr::set(std::string_view key, Value v) {
  int64_t n;
  if (canonicalInt(key, n)) { set(n, std::move(v)); return; }
  if (Value* p = find(key)) { *p = std::move(v); return; }
  insertNamed(key, std::move(v));
}

void Arr::set(const Value& key, Value v) {
  int64_t n;
  if (keyAsInt(key, n)) { set(n, std::move(v)); return; }
  if (key.t == Type::Str) { set(key.s->view(), std::move(v)); return; }
  set(std::string_view(toText(key)), std::move(v));
}

void Arr::push(Value v) {
  if (!index) {  // every key implied: the next one is free
    vals.push_back(std::move(v));
    return;
  }
  int64_t n = int64_t(vals.size());
  while (find(n)) n++;  // only a stored key past the end can be found here
  set(n, std::move(v));
}

void Arr::insertNamed(std::string_view key, Value v) {
  if (keys.empty()) keys.assign(vals.size(), nullptr);
  if (!index) index = std::make_unique<std::unordered_map<std::string_view, uint32_t>>();
  Str* k = newStr(key);
  keys.push_back(k);
  vals.push_back(std::move(v));
  index->emplace(k->view(), uint32_t(vals.size() - 1));
}

std::string Arr::keyText(size_t pos) const {
  if (!keys.empty() && keys[pos]) return std::string(keys[pos]->view());
  return intText(int64_t(pos));
}

Value Arr::keyValue(size_t pos) const {
  if (!keys.empty() && keys[pos]) {
    keys[pos]->rc++;
    return Value::adopt(Type::Str, keys[pos]);
  }
  return strValue(intText(int64_t(pos)));
}

Arr::~Arr() {
  index.reset();
  for (Str* k : keys)
    if (k && --k->rc == 0) destroyHeap(Type::Str, k);
}

Value newArr(size_t reserve) {
  Arr* a = new Arr();
  if (reserve) a->vals.reserve(reserve);
  return Value::adopt(Type::Arr, a);
}

}  // namespace kv
