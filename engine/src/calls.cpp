// Calling script functions, plug-in primitives and methods.
#include <cxxabi.h>

#include <exception>
#include <new>

#include "array.h"
#include "frame.h"
#include "nodes.h"
#include "registry.h"

namespace kv {

namespace {

// Runs the calls a script makes. A script function's arguments go into a fresh frame, where
// runBody executes its body; a plug-in handler instead gets handles to its arguments through
// callPrimitive, which turns the C++ exceptions it throws into script errors. The call nodes
// evaluate the arguments, find their target on first use and keep it in the node, while methods
// are chosen by the tag of argument 0, the object. The context carries the current line and the
// handler's name, arguments and handles, put back when a call returns normally.
std::string tagText(TypeTag tag) {
  std::string t;
  // Characters are read from the highest byte down and zero bytes skipped: 0x41420000 gives "AB",
  // and 0 gives "untyped".
  for (int sh = 24; sh >= 0; sh -= 8) {
    char ch = char((tag >> sh) & 0xff);
    if (ch) t += ch;
  }
  return t.empty() ? "untyped" : t;
}

}  // namespace

// The line is not put back when the body throws, since the error's message was located at the
// throw. Without a return statement the result is a default Value.
static Value runBody(Context& c, FuncDef* f, Value* slots) {
  int savedLine = c.line;
  c.line = f->body->line;  // a body of one statement runs as that statement
  Flow fl = f->body->exec(c, slots);
  c.line = savedLine;
  if (fl == Flow::Return) return std::move(c.ret);
  return Value();
}

Value callFunction(Context& c, FuncDef* f, Value* args, int argc) {
  c.tick();
  KV_NEW_FRAME(c, slots, f->nslots);
  // Surplus arguments are dropped: with nparams 2 and argc 3, only slots 0 and 1 are filled.
  for (int i = 0; i < argc && i < f->nparams; i++) slots[i] = args[i];
  return runBody(c, f, slots);
}

Value callPrimitive(Context& c, PrimitiveHandler h, const char* name, Value* args, int argc, bool method) {
  // Handlers see the arguments as an array of handles; a long one lives on the heap.
  std::vector<ScriptValue> heapHandles;
  ScriptValue* sv;
  if (size_t(argc) > kStackFrameValues) {
    heapHandles.resize(size_t(argc));
    sv = heapHandles.data();
  } else {
    sv = static_cast<ScriptValue*>(alloca(sizeof(ScriptValue) * size_t(argc ? argc : 1)));
  }
  // These handles are plain addresses, with no generation for handleValue to check, so args must
  // stay in place until the handler returns.
  for (int i = 0; i < argc; i++) sv[i] = reinterpret_cast<ScriptValue>(&args[i]);
  struct Scope {
    Context& c;
    size_t mark;
    const char* savedName;
    int savedLine;
    const Value* savedArgs;
    int savedArgc;
    bool savedMethod;
    size_t savedCallbackMark;
    ~Scope() {
      c.releaseHandles(mark);
      c.callbackMark = savedCallbackMark;
      c.primName = savedName;
      c.line = savedLine;
      c.primArgs = savedArgs;
      c.primArgc = savedArgc;
      c.primMethod = savedMethod;
    }
  } scope{c, c.handles.size(), c.primName, c.line, c.primArgs, c.primArgc, c.primMethod, c.callbackMark};
  c.callbackMark = SIZE_MAX;  // no callback from this handler yet
  c.primName = name;
  c.primArgs = args;
  c.primArgc = argc;
  c.primMethod = method;
  Value out;
  try {
    ScriptValue r = h(reinterpret_cast<EngineContext>(&c), argc, sv);
    // Copied now because r may refer to a handle that Scope releases on the way out.
    if (r) out = *handleValue(r);
  } catch (const KvError&) {
    // A flag left set would make a later handler that succeeds throw this old error.
    c.hasPending = false;
    throw;
  } catch (const std::bad_alloc&) {
    c.hasPending = false;
    c.fail(std::string(name) + ": out of memory");
  } catch (const std::exception& e) {
    c.hasPending = false;
    c.fail(std::string(name) + ": " + e.what());
  } catch (abi::__forced_unwind&) {
    throw;  // a cancelled thread must finish unwinding
  } catch (...) {
    // Whatever a plug-in throws stops at the engine, never in its host.
    c.hasPending = false;
    c.fail(std::string(name) + ": failed with an exception");
  }
  if (c.hasPending) {
    c.hasPending = false;
    throw KvError{std::move(c.pending)};
  }
  c.line = scope.savedLine;  // a failure names the calling line
  c.afterNativeCall();
  return out;
}

// Reads the tag unchecked, so args[0] must already be known to hold a user value.
Value callMethod(Context& c, const char* name, Value* args, int argc) {
  TypeTag tag = args[0].u->tag;
  PrimitiveHandler h = findPrimitive(name, tag);
  if (!h) c.fail(std::string("no method '") + name + "' for " + tagText(tag) + " values");
  return callPrimitive(c, h, name, args, argc, true);
}

// ---- call nodes ----------------------------------------------------------------

Value CallExpr::eval(Context& c, Value* fp) {
  int argc = int(args.size());
  if (fn) {
    c.tick();
    KV_NEW_FRAME(c, slots, fn->nslots);
    // Surplus arguments are still evaluated, for their side effects.
    for (int i = 0; i < argc; i++) {
      if (i < fn->nparams) slots[i] = args[size_t(i)]->eval(c, fp);
      else args[size_t(i)]->eval(c, fp);
    }
    return runBody(c, fn, slots);
  }
  // A plug-in function wins over a builtin of the same name. A failed lookup stores nothing, so
  // the next call searches again.
  if (!prim && !builtin) {
    prim = findPrimitive(name, 0);
    if (!prim) builtin = findBuiltin(name);
    if (!prim && !builtin) c.fail("undefined function '" + name + "'");
  }
  KV_NEW_FRAME(c, vals, argc);
  for (int i = 0; i < argc; i++) vals[i] = args[size_t(i)]->eval(c, fp);
  if (prim) return callPrimitive(c, prim, name.c_str(), vals, argc);
  int savedLine = c.line;
  Value r = builtin(c, argc, vals);
  c.line = savedLine;
  c.afterNativeCall();
  return r;
}

Value MethodExpr::eval(Context& c, Value* fp) {
  guard(c);
  int argc = int(args.size()) + 1;
  KV_NEW_FRAME(c, vals, argc);
  vals[0] = obj->eval(c, fp);
  if (vals[0].t != Type::User) {
    c.fail("method '" + name + "' called on a value of type " + typeName(vals[0].t));
  }
  for (int i = 1; i < argc; i++) vals[i] = args[size_t(i - 1)]->eval(c, fp);
  TypeTag tag = vals[0].u->tag;
  // Remembers one tag: calls on objects of the same tag skip the lookup, and a change of tag
  // replaces the entry.
  if (!cached || cachedTag != tag) {
    PrimitiveHandler h = findPrimitive(name, tag);
    if (!h) c.fail("no method '" + name + "' for " + tagText(tag) + " values");
    cached = h;
    cachedTag = tag;
  }
  return callPrimitive(c, cached, name.c_str(), vals, argc, true);
}

}  // namespace kv
