// The usual mathematics. floor, ceil and round give integers where the
// result fits, so their results index arrays directly.
#include <cmath>
#include <random>

#include "builtins.h"

namespace kv {

namespace {

// F is a template argument, so each function gets its own instance that calls it directly. Results
// outside a function's domain are not script errors: sqrt(-1) returns NaN.
template <double (*F)(double)>
Value unaryMath(Context& c, int argc, Value* argv, const char* name) {
  needArgs(c, name, argc, 1);
  return Value::real(F(numArg(c, name, argv, 0)));
}

// The cast selects the double overload, since an overloaded std name cannot be a template argument
// by itself. #NAME supplies the name shown in error messages.
#define KV_MATH1(NAME)                                                              \
  Value b_##NAME(Context& c, int argc, Value* argv) {                               \
    return unaryMath<static_cast<double (*)(double)>(std::NAME)>(c, argc, argv, #NAME); \
  }
KV_MATH1(sqrt)
KV_MATH1(exp)
KV_MATH1(log)
KV_MATH1(log10)
KV_MATH1(sin)
KV_MATH1(cos)
KV_MATH1(tan)
KV_MATH1(asin)
KV_MATH1(acos)
KV_MATH1(atan)
KV_MATH1(sinh)
KV_MATH1(cosh)
KV_MATH1(tanh)
#undef KV_MATH1

Value toIntegral(double d) {
  // 9.2e18 lies a little below 2^63, so the cast cannot overflow. Anything larger, and NaN or
  // infinity, stays real: floor(1e300) is returned as a real.
  if (std::isfinite(d) && std::fabs(d) < 9.2e18) return Value::integer(int64_t(d));
  return Value::real(d);
}

Value rounding(Context& c, int argc, Value* argv, const char* name, double (*f)(double)) {
  needArgs(c, name, argc, 1);
  // Integers are returned untouched, because a trip through double would lose digits above 2^53:
  // 9007199254740993 would become 9007199254740992.
  if (argv[0].t == Type::Int) return argv[0];
  return toIntegral(f(numArg(c, name, argv, 0)));
}
Value b_floor(Context& c, int argc, Value* argv) { return rounding(c, argc, argv, "floor", std::floor); }
Value b_ceil(Context& c, int argc, Value* argv) { return rounding(c, argc, argv, "ceil", std::ceil); }
// std::round takes halves away from zero, so round(2.5) is 3 and round(-2.5) is -3.
Value b_round(Context& c, int argc, Value* argv) { return rounding(c, argc, argv, "round", std::round); }

Value b_abs(Context& c, int argc, Value* argv) {
  needArgs(c, "abs", argc, 1);
  // Negation goes through uint64_t because negating the smallest int64_t directly is undefined.
  // That one value wraps to itself and comes back still negative.
  if (argv[0].t == Type::Int) return Value::integer(argv[0].i < 0 ? int64_t(0 - uint64_t(argv[0].i)) : argv[0].i);
  return Value::real(std::fabs(numArg(c, "abs", argv, 0)));
}

Value b_pow(Context& c, int argc, Value* argv) {
  needArgs(c, "pow", argc, 2);
  // The result is real even for two integers, so pow(2, 3) gives the real 8.
  return Value::real(std::pow(numArg(c, "pow", argv, 0), numArg(c, "pow", argv, 1)));
}

Value b_atan2(Context& c, int argc, Value* argv) {
  needArgs(c, "atan2", argc, 2);
  // The order is that of the C function: y first, then x.
  return Value::real(std::atan2(numArg(c, "atan2", argv, 0), numArg(c, "atan2", argv, 1)));
}

// Returns the winning argument itself, so its type survives: max(1, 3.5, 2) moves best to index 1
// and keeps it there, giving 3.5, while max(1, 4) gives the integer 4. Ties keep the earlier
// argument. Comparisons with NaN are false, so a NaN wins only when it comes first.
Value extreme(Context& c, int argc, Value* argv, const char* name, bool wantMax) {
  needArgs(c, name, argc, 1);
  int best = 0;
  // Called only for its type check; the loop starts at index 1 and would otherwise read argument 0
  // unchecked.
  numArg(c, name, argv, 0);
  for (int i = 1; i < argc; i++) {
    double v = numArg(c, name, argv, i), b = argv[best].num();
    if (wantMax ? v > b : v < b) best = i;
  }
  return argv[best];
}
Value b_min(Context& c, int argc, Value* argv) { return extreme(c, argc, argv, "min", false); }
Value b_max(Context& c, int argc, Value* argv) { return extreme(c, argc, argv, "max", true); }

Value b_isnan(Context& c, int argc, Value* argv) {
  needArgs(c, "isnan", argc, 1);
  // Anything but a real, strings included, answers 0 instead of failing.
  return Value::integer(argv[0].t == Type::Real && std::isnan(argv[0].d));
}

// A generator per module, seeded from the system (see Module()): modules
// share nothing, and srand(n) makes a run repeatable.
// It takes no bound: random(10) would read as a draw below 10, and quietly
// giving one below 1 instead is a fault that shows only much later.
Value b_random(Context& c, int argc, Value*) {
  if (argc > 0) argError(c, "random", "takes no arguments (random() * n draws a real below n)");
  // The distribution is rebuilt on each call and carries nothing over, so the sequence depends on
  // c.rng alone.
  return Value::real(std::uniform_real_distribution<double>(0.0, 1.0)(c.rng));
}

Value b_srand(Context& c, int argc, Value* argv) {
  needArgs(c, "srand", argc, 1);
  // The cast lets negative seeds through: -1 seeds with 2^64 - 1.
  c.rng.seed(uint64_t(intArg(c, "srand", argv, 0)));
  return Value();
}

}  // namespace

const BuiltinEntry kMathBuiltins[] = {
    {"abs", b_abs},     {"sqrt", b_sqrt},   {"exp", b_exp},     {"log", b_log},       {"log10", b_log10},
    {"pow", b_pow},     {"sin", b_sin},     {"cos", b_cos},     {"tan", b_tan},       {"asin", b_asin},
    {"acos", b_acos},   {"atan", b_atan},   {"atan2", b_atan2}, {"sinh", b_sinh},     {"cosh", b_cosh},
    {"tanh", b_tanh},   {"floor", b_floor}, {"ceil", b_ceil},   {"round", b_round},   {"min", b_min},
    {"max", b_max},     {"isnan", b_isnan}, {"random", b_random}, {"srand", b_srand}, {nullptr, nullptr},
};

}  // namespace kv
