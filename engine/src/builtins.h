// Functions every script has without importing anything.
#pragma once

#include <string>

#include "nodes.h"

namespace kv {

struct BuiltinEntry {
  const char* name;
  Builtin fn;
};

// Each group ends with {nullptr, nullptr}.
extern const BuiltinEntry kCoreBuiltins[];
extern const BuiltinEntry kTextBuiltins[];
extern const BuiltinEntry kMathBuiltins[];
extern const BuiltinEntry kBufferBuiltins[];

// Argument helpers shared by the groups: they fail the run with
// "name: ..." messages naming the builtin.
[[noreturn]] void argError(Context& c, const char* fn, const std::string& what);
void needArgs(Context& c, const char* fn, int argc, int min);
double numArg(Context& c, const char* fn, const Value* argv, int i);
int64_t intArg(Context& c, const char* fn, const Value* argv, int i);
std::string_view strArg(Context& c, const char* fn, const Value* argv, int i);

// printf-style formatting of argv[first..argc), as a script string.
Value formatValues(Context& c, const char* fn, std::string_view fmt, int argc, Value* argv, int first);

}  // namespace kv
