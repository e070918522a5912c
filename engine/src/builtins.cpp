/*
 * Maps a builtin's name to its function and gives the builtin groups one way to check their
 * arguments. findBuiltin searches a single table gathered from the four group arrays. The argument
 * helpers take the builtin's name, and all of them report a bad argument through argError, which
 * ends in Context::fail, so a value they return has already passed its check.
 */
#include "builtins.h"

#include <unordered_map>

#include "array.h"

namespace kv {

Builtin findBuiltin(const std::string& name) {
  // Filled on the first call and only read afterwards. emplace keeps an existing entry, so a name
  // present in two groups resolves to the earlier group in the list.
  static const std::unordered_map<std::string, Builtin> table = [] {
    std::unordered_map<std::string, Builtin> t;
    for (const BuiltinEntry* group : {kCoreBuiltins, kTextBuiltins, kMathBuiltins, kBufferBuiltins})
      for (const BuiltinEntry* e = group; e->name; e++) t.emplace(e->name, e->fn);
    return t;
  }();
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

void argError(Context& c, const char* fn, const std::string& what) { c.fail(std::string(fn) + ": " + what); }

void needArgs(Context& c, const char* fn, int argc, int min) {
  if (argc < min) argError(c, fn, "needs " + std::to_string(min) + " argument" + (min == 1 ? "" : "s"));
}

double numArg(Context& c, const char* fn, const Value* argv, int i) {
  if (!argv[i].isNumber())
    argError(c, fn, "argument " + std::to_string(i + 1) + " must be a number, not " + typeName(argv[i].t));
  return argv[i].num();
}

int64_t intArg(Context& c, const char* fn, const Value* argv, int i) {
  if (argv[i].t == Type::Int) return argv[i].i;
  int64_t n;
  // A real passes only if keyAsInt can turn it into an integer; otherwise control falls through to
  // the error.
  if (argv[i].t == Type::Real && keyAsInt(argv[i], n)) return n;
  argError(c, fn, "argument " + std::to_string(i + 1) + " must be an integer, not " + typeName(argv[i].t));
}

// The view borrows the argument's own bytes, so it must not outlive the value in argv.
std::string_view strArg(Context& c, const char* fn, const Value* argv, int i) {
  if (argv[i].t != Type::Str)
    argError(c, fn, "argument " + std::to_string(i + 1) + " must be a string, not " + typeName(argv[i].t));
  return argv[i].s->view();
}

}  // namespace kv
