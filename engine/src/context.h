// A parsed module and the context that runs it. One module, one context;
// a context is used by one thread at a time, and shares nothing mutable
// with other modules.
#pragma once

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files.h"
#include "undo.h"
#include "value.h"

namespace kv {

struct Stmt;
struct FuncDef;

// The one way errors travel inside the engine. The message is complete
// (located) when thrown; the API boundary cuts it to fit 256 bytes.
struct KvError {
  std::string msg;
};

struct Module;

// A handle given to a plug-in or a host is the address of its slot with the
// slot's generation in the address's top 16 bits, which user addresses
// leave free. A slot takes a new generation whenever its value is taken
// back, so that a handle kept past that is refused (see usedHandle)
// instead of reading whatever value the slot holds next; a slot whose
// generations are used up is never given out again.
struct HandleSlot {
  Value v;
  uint16_t gen = 1;
  bool retired = false;
  ScriptValue handle() const {
    return reinterpret_cast<ScriptValue>(reinterpret_cast<uintptr_t>(&v) | uintptr_t(gen) << 48);
  }
  // Takes the value back: the slot's handles made so far are refused from now on.
  Value takeBack() {
    if (gen == UINT16_MAX) retired = true;
    else gen++;
    return std::move(v);
  }
};

// The value a handle stands for: an argument's address as it is, a slot's
// value while its generation is the handle's, else usedHandle() (the run
// fails; outside runs a message and null).
Value* usedHandle();
inline Value* handleValue(ScriptValue h) {
  uintptr_t p = reinterpret_cast<uintptr_t>(h);
  if (__builtin_expect((p >> 48) == 0, 1)) return reinterpret_cast<Value*>(p);
  HandleSlot* s = reinterpret_cast<HandleSlot*>(p & ((uintptr_t(1) << 48) - 1));
  if (__builtin_expect(s->gen != (p >> 48) || s->retired, 0)) return usedHandle();
  return &s->v;
}

// The handles a context made, a stack reclaimed per call. Each position
// has a slot of its own, used again at every call that reaches it; a slot
// whose generations are used up is replaced there by a new one. Slots stay
// allocated as long as the context, so that a handle kept too long is
// always checked against a live slot.
class HandleStack {
 public:
  size_t size() const { return top_; }
  ScriptValue push(Value v) {
    if (top_ == slots_.size()) slots_.push_back(freshSlot());
    HandleSlot* s = slots_[top_++];
    s->v = std::move(v);
    return s->handle();
  }
  HandleSlot& at(size_t i) { return *slots_[i]; }
  // Takes back the handle on top.
  void pop() {
    HandleSlot*& s = slots_[--top_];
    Value dead = s->takeBack();  // dies once the position has its slot
    if (s->retired) s = freshSlot();
  }
  void popTo(size_t mark) {
    while (top_ > mark) pop();
  }
  void clear() { popTo(0); }

 private:
  static constexpr size_t kBlock = 256;
  HandleSlot* freshSlot();
  std::vector<HandleSlot*> slots_;  // by position
  std::vector<std::unique_ptr<HandleSlot[]>> blocks_;
  size_t usedInBlock_ = kBlock;
  size_t top_ = 0;
};

struct Context {
  Module* mod = nullptr;
  std::vector<Value>* globals = nullptr;
  HandleStack handles;          // values made through the API, reclaimed per call
  // In a handler: the handles below this were there when its latest
  // callback returned (SIZE_MAX before its first), see api_call_func.
  size_t callbackMark = SIZE_MAX;
  int running = 0;              // nesting of runs and calls entered from outside
  const char* primName = "";    // the plug-in function being called, for input errors
  const Value* primArgs = nullptr;  // its arguments, so that a reader can name the one it refuses
  int primArgc = 0;
  bool primMethod = false;      // argument 0 is the object the method was called on
  int line = 0;                 // the script line being run
  bool hasPending = false;      // an error inside api_call_func, raised on return
  std::string pending;
  Value ret;                    // a function's return value on its way out
  std::mt19937_64 rng;           // seeded from the system's entropy; srand(n) reseeds
  size_t heapFrameBytes = 0;    // call frames too large for the C stack, now live
  uintptr_t stackLimit = 0;     // the running thread's stack guard (see checkStack), set per run
  // The host's time limit (api_set_time_limit): seconds, 0 = none. While a
  // limited run goes, every loop turn and script call ticks, and every
  // kTicksPerClockRead ticks the clock is read.
  double timeLimit = 0;
  bool limited = false;
  uint32_t ticks = 0;
  std::chrono::steady_clock::time_point deadline;
  static constexpr uint32_t kTicksPerClockRead = 1024;
  void tick() {
    if (limited && ++ticks >= kTicksPerClockRead) checkDeadline();
  }
  // After a builtin or plug-in call, which may have taken long on its own:
  // a loop of a few such calls would otherwise outrun the limit by a
  // thousand of them. The coarse clock costs a few nanoseconds.
  void afterNativeCall() {
    if (limited) checkDeadlineCoarse();
  }
  void checkDeadline();
  void checkDeadlineCoarse();
  // Work done inside one builtin call (bytes searched, copied or made):
  // counts towards the next clock read as loop turns do, one tick per 256
  // bytes, so that a long builtin reads the clock as it goes.
  void spend(size_t bytes) {
    if (!limited) return;
    ticks += uint32_t(bytes > (size_t(1) << 30) ? (size_t(1) << 22) : bytes >> 8);
    if (ticks >= kTicksPerClockRead) checkDeadline();
  }
  // The host's memory limit (api_set_memory_limit): bytes, 0 = none. The
  // bytes that strings, arrays and buffers made by the module's runs and
  // host calls still hold (see meter.h), counted from the module's first
  // run on, across runs.
  int64_t memoryLimit = 0;
  int64_t memoryUsed = 0;
  int64_t memoryPeak = 0;  // of any run of the module, for giving memory back
  bool memoryExceeded = false;  // the run is failing for the memory limit
  // While a run under a memory limit goes: what it changed in arrays made
  // before it, so that a run failing on the limit can put them back.
  UndoLog undo;
  // The result of the latest callback made from a handler, one slot per
  // depth of runs (see api_call_func), until the next at that depth; slots
  // whose generations are used up stay, retired, as long as the context.
  std::vector<std::unique_ptr<HandleSlot>> callResults;
  std::vector<std::unique_ptr<HandleSlot>> retiredResults;
  ScriptValue keepCallResult(Value&& r);
  void dropCallResults();
  void takeBackResult(std::unique_ptr<HandleSlot>& slot);
  // Seconds left before the deadline (a large number without one).
  double secondsLeft() const;

  [[noreturn]] void fail(std::string_view message) const;  // "path:line: message"
  ScriptValue handle(Value v) { return handles.push(std::move(v)); }
  void releaseHandles(size_t mark) { handles.popTo(mark); }
};

struct Module {
  std::string path;  // as given, for messages
  std::string dir;   // the script's directory, for plug-ins
  Context ctx;
  // Every global a script names has its slot from the parse, and the slots
  // never move afterwards: top-level code runs with them as its frame.
  std::vector<Value> globals;
  std::unordered_map<std::string, Value> hostOnly;  // bound by the host, named by no script code
  std::vector<std::string> globalNames;
  std::unordered_map<std::string, int> globalIndex;
  std::unordered_map<std::string, FuncDef*> funcs;
  std::vector<std::unique_ptr<FuncDef>> funcStore;
  std::unique_ptr<Stmt> main;
  PathVetting vetting;  // the host's check, as installed when the module was parsed

  Module();
  ~Module();
  int globalSlot(const std::string& name);
  // The slot of a global the script names, or -1.
  int findGlobal(const std::string& name) const;
};

// "path<where>message" (where is ":12: " or ":12:5: "), with a long path
// shortened to its tail so that the whole fits a 256-byte buffer.
std::string locatedMessage(std::string_view path, std::string_view where, std::string_view message);

// Cuts a message to fit a caller's 256-byte buffer without splitting a
// UTF-8 character, and copies it there.
void copyMessage(char* out, std::string_view msg);

// Stack-depth guard: true while the current thread has room for another
// level of script recursion that also puts bytes of its own on the stack.
bool stackHasRoom(size_t bytes = 0);
// The lowest address the current thread's stack may reach before the guard
// fails (below it stays room for handlers and the C library).
uintptr_t threadStackLimit();
[[noreturn]] void stackOverflow(const Context& c);
// The same guard during a run, against the limit its thread set in the
// context (a thread-local read per call would cost a library call).
inline void checkStack(const Context& c, size_t bytes = 0) {
  char probe;
  uintptr_t here = reinterpret_cast<uintptr_t>(&probe);
  if (here <= c.stackLimit || here - c.stackLimit <= bytes) stackOverflow(c);
}

}  // namespace kv
