// Output, inspection, conversion, time and failure.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "array.h"
#include "builtins.h"

namespace kv {

namespace {

// The line is built as a script string would be, so that printing a long
// array is charged like making its text.
void emit(const Value& s) { std::fwrite(s.s->data, 1, s.s->len, stdout); }

// Text is collected first and written with one fwrite: print(1, "a") builds "1 a" and a newline.
// Nothing is flushed here, so when it appears depends on stdout's buffering.
Value b_print(Context&, int argc, Value* argv) {
  TextOut out;
  for (int i = 0; i < argc; i++) {
    if (i) out += ' ';
    appendText(out, argv[i]);
  }
  out += '\n';
  emit(out.v);
  return Value();
}

Value b_write(Context&, int argc, Value* argv) {
  TextOut out;
  for (int i = 0; i < argc; i++) appendText(out, argv[i]);
  emit(out.v);
  return Value();
}

Value b_printf(Context& c, int argc, Value* argv) {
  needArgs(c, "printf", argc, 1);
  // Formatting starts at argument 1 because argument 0 is the format itself.
  emit(formatValues(c, "printf", strArg(c, "printf", argv, 0), argc, argv, 1));
  return Value();
}

// Strings count bytes, not characters, and buffers count elements. Null has length 0, while the
// types not listed fail the run.
Value b_length(Context& c, int argc, Value* argv) {
  needArgs(c, "length", argc, 1);
  const Value& v = argv[0];
  switch (v.t) {
    case Type::Arr: return Value::integer(int64_t(v.a->size()));
    case Type::Str: return Value::integer(v.s->len);
    case Type::Buf: return Value::integer(bufCount(v.b));
    case Type::Null: return Value::integer(0);
    default: argError(c, "length", std::string("a value of type ") + typeName(v.t) + " has no length");
  }
}

// The pointer is borrowed from argv and carries no ownership, so use it only while the argument is
// alive.
Arr* arrArg(Context& c, const char* fn, Value* argv, int i) {
  if (argv[i].t != Type::Arr) argError(c, fn, std::string("argument ") + std::to_string(i + 1) + " must be an array, not " + typeName(argv[i].t));
  return argv[i].a;
}

Value b_keys(Context& c, int argc, Value* argv) {
  needArgs(c, "keys", argc, 1);
  Arr* a = arrArg(c, "keys", argv, 0);
  Value out = newArr(a->size());
  // Keys go out in position order, so element p of the result is the key at position p of the
  // source.
  for (size_t p = 0; p < a->size(); p++) out.a->push(a->keyValue(p));
  return out;
}

Value b_haskey(Context& c, int argc, Value* argv) {
  needArgs(c, "haskey", argc, 2);
  Arr* a = arrArg(c, "haskey", argv, 0);
  checkKey(c, argv[1]);
  // Tests only whether find returned a pointer, not the value stored there. The comparison becomes
  // the integer 1 or 0.
  return Value::integer(a->find(argv[1]) != nullptr);
}

// Appends to the caller's array in place, in argument order, and returns the new size, not the
// array.
Value b_push(Context& c, int argc, Value* argv) {
  needArgs(c, "push", argc, 2);
  Arr* a = arrArg(c, "push", argv, 0);
  for (int i = 1; i < argc; i++) a->push(argv[i]);
  return Value::integer(int64_t(a->size()));
}

Value b_type(Context& c, int argc, Value* argv) {
  needArgs(c, "type", argc, 1);
  return strValue(typeName(argv[0].t));
}

Value b_string(Context& c, int argc, Value* argv) {
  needArgs(c, "string", argc, 1);
  return textValue(argv[0]);
}

// The forgiving conversion: text that does not parse, or a value of another type, gives an empty
// Value() where int and real fail the run.
Value b_number(Context& c, int argc, Value* argv) {
  needArgs(c, "number", argc, 1);
  if (argv[0].isNumber()) return argv[0];
  Value out;
  if (argv[0].t == Type::Str && parseNumber(argv[0].s->view(), out)) return out;
  return Value();
}

Value b_int(Context& c, int argc, Value* argv) {
  needArgs(c, "int", argc, 1);
  // Work on a copy: parseNumber overwrites v while reading v's text, and argv[0] still holds that
  // string for the error message.
  Value v = argv[0];
  if (v.t == Type::Str && !parseNumber(v.s->view(), v)) argError(c, "int", "'" + toText(argv[0]) + "' is not a number");
  if (v.t == Type::Int) return v;
  if (v.t == Type::Real) {
    // The limit is 2^63. Casting a real at or beyond it, or a NaN or infinity, to int64_t is
    // undefined in C++, so the test must come first. The cast drops the fraction: int(-2.7) gives
    // -2.
    if (!std::isfinite(v.d) || std::fabs(v.d) >= 9.2233720368547758e18) argError(c, "int", realText(v.d) + " has no integer value");
    return Value::integer(int64_t(v.d));
  }
  argError(c, "int", std::string("cannot convert a value of type ") + typeName(v.t));
}

Value b_real(Context& c, int argc, Value* argv) {
  needArgs(c, "real", argc, 1);
  Value v = argv[0];
  if (v.t == Type::Str && !parseNumber(v.s->view(), v)) argError(c, "real", "'" + toText(argv[0]) + "' is not a number");
  if (v.isNumber()) return Value::real(v.num());
  argError(c, "real", std::string("cannot convert a value of type ") + typeName(v.t));
}

// Seconds on a steady clock with an unspecified starting point. Only the difference between two
// calls means anything; it is not the time of day.
Value b_clock(Context&, int, Value*) {
  using namespace std::chrono;
  return Value::real(duration<double>(steady_clock::now().time_since_epoch()).count());
}

Value b_sleep(Context& c, int argc, Value* argv) {
  needArgs(c, "sleep", argc, 1);
  double s = numArg(c, "sleep", argv, 0);
  // Keeps the later conversion to the clock's integer ticks in range, even for an infinite
  // argument.
  if (s > 1e6) s = 1e6;
  // A sleep never outlasts the host's time limit.
  double left = c.secondsLeft();
  // With 2 seconds left, sleep(5) waits 2 and then fails below; sleep(1) waits 1 and returns.
  // Zero, negative and NaN arguments skip the wait.
  if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s < left ? s : (left > 0 ? left : 0)));
  if (s >= left) c.fail("time limit exceeded");
  return Value();
}

// There is no return because fail does not come back. The temporary text lives until that call's
// full expression ends, so the view passed to it stays valid.
Value b_error(Context& c, int argc, Value* argv) {
  c.fail(argc > 0 ? textValue(argv[0]).s->view() : std::string_view("error"));
}

}  // namespace

// findBuiltin walks this array until it meets a null name, so new entries must go before the last
// pair.
const BuiltinEntry kCoreBuiltins[] = {
    {"print", b_print},   {"write", b_write},   {"printf", b_printf}, {"length", b_length},
    {"keys", b_keys},     {"haskey", b_haskey}, {"push", b_push},     {"type", b_type},
    {"string", b_string}, {"number", b_number}, {"int", b_int},       {"real", b_real},
    {"clock", b_clock},   {"sleep", b_sleep},   {"error", b_error},   {nullptr, nullptr},
};

}  // namespace kv
