// Integer and real arithmetic shared by operator and assignment nodes.
// Integers stay integers under + - * // %, wrapping on overflow; any real
// makes the result real; "/" always divides as reals.
#pragma once

#include <cmath>
#include <cstring>

#include "nodes.h"

namespace kv {
namespace arith {

inline int64_t wrapAdd(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
inline int64_t wrapSub(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
inline int64_t wrapMul(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }

inline int64_t floorDiv(Context& c, int64_t a, int64_t b) {
  if (b == 0) c.fail("integer division by zero");
  if (b == -1) return wrapSub(0, a);
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
  return q;
}

inline int64_t floorMod(Context& c, int64_t a, int64_t b) {
  if (b == 0) c.fail("integer division by zero");
  if (b == -1) return 0;
  int64_t m = a % b;
  if (m != 0 && ((m < 0) != (b < 0))) m += b;
  return m;
}

inline double realMod(double a, double b) {
  double m = std::fmod(a, b);
  if (m != 0 && ((m < 0) != (b < 0))) m += b;
  return m;
}

// Real floor division that matches realMod, so that (a // b) * b + a % b
// gives a back: floor(a / b) alone rounds 1 / 0.1 up to 10 while the
// remainder is 0.0999....
inline double realFloorDiv(double a, double b) {
  if (b == 0 || !std::isfinite(a)) return std::floor(a / b);
  double m = std::fmod(a, b);
  double q = (a - m) / b;
  if (m != 0 && ((m < 0) != (b < 0))) q -= 1.0;
  if (q == 0) return std::copysign(0.0, a / b);
  double f = std::floor(q);
  if (q - f > 0.5) f += 1.0;  // q is integral up to rounding
  return f;
}

inline int compareStr(const Str* a, const Str* b) {
  size_t n = a->len < b->len ? a->len : b->len;
  int r = std::memcmp(a->data, b->data, n);
  if (r) return r;
  return a->len < b->len ? -1 : a->len > b->len ? 1 : 0;
}

// The six comparisons, for integers and reals alike.
template <class T>
inline bool compares(BinOp op, T a, T b) {
  switch (op) {
    case BinOp::Eq: return a == b;
    case BinOp::Ne: return a != b;
    case BinOp::Lt: return a < b;
    case BinOp::Le: return a <= b;
    case BinOp::Gt: return a > b;
    default: return a >= b;
  }
}

constexpr bool isComparison(BinOp op) { return op >= BinOp::Eq; }

// Compares two numbers, at least one of them real, by their exact values: a
// double holds integers exactly only up to 2^53, so the integer is not
// converted (9007199254740993 > 9007199254740992.0).
inline bool comparesNumbers(BinOp op, const Value& a, const Value& b) {
  if (a.t == Type::Real && b.t == Type::Real) return compares(op, a.d, b.d);
  bool intFirst = a.t == Type::Int;
  int64_t i = intFirst ? a.i : b.i;
  double d = intFirst ? b.d : a.d;
  if (std::isnan(d)) return op == BinOp::Ne;
  int order;  // the sign of i - d
  if (d >= 9.2233720368547758e18) order = -1;
  else if (d < -9.2233720368547758e18) order = 1;
  else {
    double whole = std::trunc(d);
    int64_t w = int64_t(whole);
    if (i != w) order = i < w ? -1 : 1;
    else order = d > whole ? -1 : d < whole ? 1 : 0;
  }
  return intFirst ? compares(op, order, 0) : compares(op, 0, order);
}

inline Value intOp(Context& c, BinOp op, int64_t a, int64_t b) {
  switch (op) {
    case BinOp::Add: return Value::integer(wrapAdd(a, b));
    case BinOp::Sub: return Value::integer(wrapSub(a, b));
    case BinOp::Mul: return Value::integer(wrapMul(a, b));
    case BinOp::Div: return Value::real(double(a) / double(b));
    case BinOp::IDiv: return Value::integer(floorDiv(c, a, b));
    case BinOp::Mod: return Value::integer(floorMod(c, a, b));
    default: return Value::integer(compares(op, a, b));
  }
}

inline Value realOp(BinOp op, double a, double b) {
  switch (op) {
    case BinOp::Add: return Value::real(a + b);
    case BinOp::Sub: return Value::real(a - b);
    case BinOp::Mul: return Value::real(a * b);
    case BinOp::Div: return Value::real(a / b);
    case BinOp::IDiv: return Value::real(realFloorDiv(a, b));
    case BinOp::Mod: return Value::real(realMod(a, b));
    default: return Value::integer(compares(op, a, b));
  }
}


// Inlined into every operator node: the number cases are a few instructions.
template <BinOp OP>
__attribute__((always_inline)) inline Value fastOp(Context& c, const Value& a, const Value& b) {
  if (a.t == Type::Int && b.t == Type::Int) {
    if constexpr (OP == BinOp::Add) return Value::integer(wrapAdd(a.i, b.i));
    else if constexpr (OP == BinOp::Sub) return Value::integer(wrapSub(a.i, b.i));
    else if constexpr (OP == BinOp::Mul) return Value::integer(wrapMul(a.i, b.i));
    else return intOp(c, OP, a.i, b.i);
  }
  if (a.isNumber() && b.isNumber()) {
    if constexpr (isComparison(OP)) return Value::integer(comparesNumbers(OP, a, b));
    else return realOp(OP, a.num(), b.num());
  }
  return binop(c, OP, a, b);
}


// A comparison as a condition, without making a value.
template <BinOp OP>
__attribute__((always_inline)) inline bool fastTest(Context& c, const Value& a, const Value& b) {
  if constexpr (OP == BinOp::Lt || OP == BinOp::Le || OP == BinOp::Gt || OP == BinOp::Ge || OP == BinOp::Eq ||
                OP == BinOp::Ne) {
    if (a.t == Type::Int && b.t == Type::Int) return compares(OP, a.i, b.i);
    if (a.isNumber() && b.isNumber()) return comparesNumbers(OP, a, b);
  }
  return truthy(fastOp<OP>(c, a, b));
}

}  // namespace arith
}  // namespace kv
