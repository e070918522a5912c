// The C interface of kvlib. A ScriptValue is a pointer to a Value: the
// arguments of a call, or a handle made here and reclaimed per call.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "array.h"
#include "meter.h"
#include "nodes.h"
#include "parser.h"
#include "registry.h"

using namespace kv;

namespace {

Context* C(EngineContext e) { return reinterpret_cast<Context*>(e); }
Value* V(ScriptValue v) { return handleValue(v); }
ScriptValue S(Value* v) { return reinterpret_cast<ScriptValue>(v); }
Module* M(ScriptModule m) { return reinterpret_cast<Module*>(m); }

const Value kNullValue;
const Value& val(ScriptValue v) { return v ? *V(v) : kNullValue; }

// Values made with a null context inside a run go to the context running on
// this thread (runningContext); values made with no run at all wait here
// until the next outermost run on this thread ends.
thread_local std::deque<Value> tlsLoose;
thread_local int tlsRunDepth = 0;

ScriptValue makeHandle(EngineContext e, Value v) {
  Context* c = e ? C(e) : runningContext();
  if (c) return c->handle(std::move(v));
  tlsLoose.push_back(std::move(v));
  return S(&tlsLoose.back());
}

// An outermost run starts the context's clock when the host set a time
// limit, and under a memory limit its log of what it changes in arrays
// older than it (undo.h). The count of memory held runs on from the runs
// before.
struct RunScope {
  Context* c;
  Context* saved;
  uintptr_t savedLimit;
  std::optional<UndoPause> pause;
  explicit RunScope(Context* ctx) : c(ctx), saved(runningContext()), savedLimit(ctx->stackLimit) {
    runningContext() = c;
    c->stackLimit = threadStackLimit();
    if (c->running++ == 0) {
      c->memoryExceeded = false;
      pause.emplace();
      if (c->memoryLimit > 0) c->undo.begin();
      if (c->timeLimit > 0) {
        c->limited = true;
        c->ticks = 0;
        c->deadline = std::chrono::steady_clock::now() +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(c->timeLimit));
      }
    }
    tlsRunDepth++;
  }
  ~RunScope() {
    c->stackLimit = savedLimit;
    if (--c->running == 0) {
      c->limited = false;
      c->undo.drop();
      c->dropCallResults();  // results of callbacks made from handlers
    }
    pause.reset();
    runningContext() = saved;
    if (--tlsRunDepth == 0) tlsLoose.clear();
  }
};

// Under a memory limit, the globals as an outermost run or host call found
// them: one that fails on the limit puts them back, and the arrays it
// changed (undo.h), so that it leaves no more held than before it began.
struct Rollback {
  Context* c;
  bool outermost;
  std::vector<Value> globals;
  explicit Rollback(Context* ctx) : c(ctx), outermost(ctx->running == 0) {
    if (c->memoryLimit > 0 && outermost) globals = *c->globals;
  }
  // What the run replaced dies here, after it, and gives back its bytes.
  ~Rollback() {
    AccountTo account(c);
    globals.clear();
  }
  // Once the run failed and its own values are released.
  void restore() {
    if (!outermost) return;
    c->undo.restore();
    if (globals.size() == c->globals->size())
      for (size_t i = 0; i < globals.size(); i++) (*c->globals)[i] = std::move(globals[i]);
    globals.clear();
  }
};

// A callback from a handler (a model's progress, a training's epochs) is
// made again and again with values made for it alone: the handles the
// handler made since its previous callback returned and passed to this one,
// the last it made, go when it returns, and its result takes the place of
// the previous callback's at the same depth, so that a handler calling back
// for ever holds one call's worth. A value made before the handler's
// previous callback (one it passes to every callback), made after those
// passed, or not passed, stays until the handler returns. Before the first
// callback nothing tells the two apart, and nothing goes. A handle taken
// back is refused from then on (HandleSlot), never read as another value.
void reclaimCallValues(Context& c, ScriptValue* argv, int32_t argc) {
  while (c.handles.size() > c.callbackMark && argv) {
    ScriptValue last = c.handles.at(c.handles.size() - 1).handle();
    bool passed = false;
    for (int32_t i = 0; !passed && i < argc; i++) passed = argv[i] == last;
    if (!passed) break;
    c.handles.pop();
  }
  c.callbackMark = c.handles.size();
}

// A run that held this much gives the memory back to the system when its
// module goes, so that a server's worker does not keep a runaway request's
// peak for the rest of its life.
constexpr int64_t kLargeRun = 64 << 20;
void returnMemory() { malloc_trim(0); }

// An error call needs a context to locate the message in.
Context* errorContext(EngineContext e) {
  Context* c = e ? C(e) : runningContext();
  if (!c) {
    std::fprintf(stderr, "kvlib: an error was raised outside any script run\n");
    std::abort();
  }
  return c;
}

std::string joinPath(const char* base, const char* rel) {
  std::string r = rel ? rel : "";
  if (!base || !*base || (!r.empty() && r[0] == '/')) return r;
  std::string b = base;
  if (b.back() != '/') b += '/';
  return b + r;
}

// "what 'path': reason" with a long path shortened so the reason shows.
std::string pathMessage(const char* what, const std::string& path, const std::string& reason) {
  size_t fixed = std::strlen(what) + reason.size() + 5;
  size_t room = fixed + 24 < KV_MESSAGE_SIZE - 1 ? KV_MESSAGE_SIZE - 1 - fixed : 24;
  return std::string(what) + " '" + shortPath(path, room) + "': " + reason;
}

ScriptModule parseFile(const std::string& path, char* error) {
  const PathVetting& vetting = threadPathVetting();
  std::string why;
  OpenFailure failure;
  // Without a host's check a script may come down a pipe (kvrun /dev/stdin).
  int fd = openVettedFd(vetting, path, KV_PATH_SCRIPT, FileAccess::Read, why, failure);
  if (fd < 0) {
    copyMessage(error, failure == OpenFailure::Refused ? why : pathMessage("cannot open script", path, why));
    return nullptr;
  }
  // A read error is still a failure, not an empty script.
  std::string text;
  bool read = readAll(fd, text);
  int readError = read ? 0 : errno;
  ::close(fd);
  if (!read) {
    copyMessage(error, pathMessage("cannot read script", path, std::strerror(readError)));
    return nullptr;
  }
  std::string msg;
  std::unique_ptr<Module> m = parseModule(path, text, msg, vetting);
  if (!m) {
    copyMessage(error, msg);
    return nullptr;
  }
  return reinterpret_cast<ScriptModule>(m.release());
}

std::string tagText(TypeTag tag) {
  std::string t;
  for (int sh = 24; sh >= 0; sh -= 8) {
    char ch = char((tag >> sh) & 0xff);
    if (ch) t += ch;
  }
  return t;
}

}  // namespace

extern "C" {

// ---- registration and runs ------------------------------------------------------

void api_add_primitive(const char* name, TypeTag tag, PrimitiveHandler handler) { addPrimitive(name, tag, handler); }

ScriptModule api_parse_file(const char* path, char* error) { return parseFile(path ? path : "", error); }

ScriptModule api_parse_file2(const char* relative_path, char* error, const char* base_directory) {
  return parseFile(joinPath(base_directory, relative_path), error);
}

EngineContext api_get_context(ScriptModule module) {
  return module ? reinterpret_cast<EngineContext>(&M(module)->ctx) : nullptr;
}

void api_set_object(EngineContext ctx, const char* name, ScriptValue value) {
  if (!ctx || !name) return;
  Context* c = C(ctx);
  AccountTo account(c);  // the value it replaces gives its bytes back to this module
  int slot = c->mod->findGlobal(name);
  if (slot >= 0) (*c->globals)[size_t(slot)] = val(value);
  else c->mod->hostOnly[name] = val(value);  // no script code can read it: kept alive, and the slots stay put
}

int api_exec_module(ScriptModule module, char* error) {
  if (!module) {
    copyMessage(error, "no script module");
    return 0;
  }
  Module* m = M(module);
  Context& c = m->ctx;
  size_t mark = c.handles.size();  // what the host made before the run stays valid
  Rollback rollback(&c);
  bool overMemory = false;
  {
    RunScope scope(&c);
    int result = 1;
    try {
      c.line = 1;
      c.hasPending = false;
      m->main->exec(c, m->globals.data());
    } catch (const KvError& e) {
      copyMessage(error, e.msg);
      result = 0;
      overMemory = c.memoryExceeded;
    } catch (const std::bad_alloc&) {
      copyMessage(error, locatedMessage(m->path, ":" + std::to_string(c.line) + ": ", "out of memory"));
      result = 0;
    }
    c.memoryExceeded = false;
    c.ret.release();
    c.hasPending = false;
    c.releaseHandles(mark);
    if (overMemory) rollback.restore();
    if (!overMemory) return result;
  }
  returnMemory();
  return 0;
}

void api_delete_module(ScriptModule module) {
  bool large = module && M(module)->ctx.memoryPeak > kLargeRun;
  delete M(module);
  if (large) returnMemory();
}

// ---- reading values ---------------------------------------------------------------

namespace {

// A number reader given a value that is no number fails the call inside a
// run, naming the argument as the script wrote it and what it got: a text
// or null read as 0 would pass wrong input on as a valid value. Outside a
// run there is no call to fail, and the value reads as 0.
void refuseNonNumber(EngineContext ctx, ScriptValue value) {
  Context* c = ctx ? C(ctx) : runningContext();
  if (!c || c->running == 0) return;
  const Value& v = val(value);
  std::string what = "expected a number, got ";
  if (v.t == Type::Str) {
    std::string_view text = v.s->view();
    const size_t shown = 40;
    what += "the text \"" + std::string(text.substr(0, shown)) + (text.size() > shown ? "...\"" : "\"");
  } else if (v.t == Type::Null || v.t == Type::Undef) {
    what += "null";
  } else {
    const std::string kind = typeName(v.t);
    what += (kind == "array" ? "an " : "a ") + kind;
  }
  for (int i = 0; i < c->primArgc; i++) {
    if (&c->primArgs[i] != V(value)) continue;
    // A method's object is argument 0: its first argument is 1, as in a call.
    what = "argument " + std::to_string(c->primMethod ? i : i + 1) + ": " + what;
    break;
  }
  c->fail(std::string(c->primName) + ": missing or bad arguments (" + what + ")");
}

}  // namespace

int64_t api_get_integer(EngineContext ctx, ScriptValue value) {
  Value v = val(value);
  if (v.t == Type::Str && !parseNumber(v.s->view(), v)) {
    refuseNonNumber(ctx, value);
    return 0;
  }
  if (v.t == Type::Int) return v.i;
  if (v.t == Type::Real) {
    if (std::isnan(v.d)) return 0;
    if (v.d >= 9.2233720368547758e18) return INT64_MAX;
    if (v.d <= -9.2233720368547758e18) return INT64_MIN;
    return int64_t(v.d);
  }
  // null reads as 0 here: hosts read absent flags and array entries so.
  if (v.t != Type::Null && v.t != Type::Undef) refuseNonNumber(ctx, value);
  return 0;
}

double api_get_number(EngineContext ctx, ScriptValue value) {
  Value v = val(value);
  if (v.t == Type::Str) {
    Value n;
    if (parseNumber(v.s->view(), n)) return n.num();
  } else if (v.isNumber()) {
    return v.num();
  }
  refuseNonNumber(ctx, value);
  return 0.0;
}

double api_get_real(EngineContext ctx, ScriptValue value) { return api_get_number(ctx, value); }

const char* api_get_string(EngineContext ctx, ScriptValue value) {
  const Value& v = val(value);
  if (v.t == Type::Str) return v.s->data;
  if (v.t == Type::Null || v.t == Type::Undef) return "";
  return V(makeHandle(ctx, textValue(v)))->s->data;
}

void* api_get_ptr(EngineContext, ScriptValue value) {
  const Value& v = val(value);
  if (v.t == Type::User) return v.u->ptr;
  if (v.t == Type::Buf) return v.b->data;
  return nullptr;
}

void* api_get_user(EngineContext ctx, ScriptValue value, TypeTag tag) {
  const Value& v = val(value);
  if (v.t == Type::User && v.u->tag == tag) return v.u->ptr;
  if (tag == 0 && v.t == Type::Buf) return v.b->data;
  Context* c = errorContext(ctx);
  std::string want = tag ? "a " + tagText(tag) + " object" : "an untyped value";
  std::string got = v.t == Type::User ? (v.u->tag ? tagText(v.u->tag) + " object" : "untyped value") : typeName(v.t);
  c->fail(std::string(c->primName) + ": missing or bad arguments (expected " + want + ", got " +
          (got == "integer" || got == "array" || got == "untyped value" ? "an " : "a ") + got + ")");
}

TypeTag api_get_type(ScriptValue value) {
  const Value& v = val(value);
  return v.t == Type::User ? v.u->tag : 0;
}

int api_is_integer(ScriptValue value) { return val(value).t == Type::Int; }
int api_is_number(ScriptValue value) { return val(value).isNumber(); }
int api_is_string(ScriptValue value) { return val(value).t == Type::Str; }
int api_is_user(ScriptValue value) { return val(value).t == Type::User || val(value).t == Type::Buf; }

// ---- making values -----------------------------------------------------------------

ScriptValue api_create_integer(EngineContext ctx, int64_t value) { return makeHandle(ctx, Value::integer(value)); }
ScriptValue api_create_real(EngineContext ctx, double value) { return makeHandle(ctx, Value::real(value)); }
ScriptValue api_create_string(EngineContext ctx, const char* text) {
  return makeHandle(ctx, strValue(text ? text : ""));
}
ScriptValue api_create_array(EngineContext ctx, int32_t expected_count) {
  return makeHandle(ctx, newArr(expected_count > 0 && expected_count < (1 << 24) ? size_t(expected_count) : 0));
}
ScriptValue api_create_user(EngineContext ctx, void* object, int32_t, UserDestructor destroy, TypeTag tag) {
  return makeHandle(ctx, userValue(object, tag, destroy));
}

// ---- arrays --------------------------------------------------------------------------

void api_set_array_object(EngineContext ctx, ScriptValue array, const char* key, ScriptValue value) {
  const Value& a = val(array);
  if (a.t != Type::Arr || !key) return;
  AccountTo account(C(ctx));
  a.a->set(std::string_view(key), val(value));
}

ScriptValue api_get_array_object(EngineContext ctx, ScriptValue array, const char* key) {
  const Value& a = val(array);
  if (a.t != Type::Arr || !key) return nullptr;
  Value* p = a.a->find(std::string_view(key));
  return p ? makeHandle(ctx, *p) : nullptr;
}

void api_set_array_object2(EngineContext ctx, ScriptValue array, int32_t position, ScriptValue value) {
  const Value& a = val(array);
  if (a.t != Type::Arr || position < 0) return;
  AccountTo account(C(ctx));
  if (size_t(position) < a.a->size()) a.a->replaceAt(size_t(position), val(value));
  else a.a->push(val(value));  // past the end: appended, never replacing a keyed element
}

ScriptValue api_get_array_object2(EngineContext ctx, ScriptValue array, int32_t position) {
  const Value& a = val(array);
  if (a.t != Type::Arr || position < 0 || size_t(position) >= a.a->size()) return nullptr;
  return makeHandle(ctx, a.a->vals[size_t(position)]);
}

int32_t api_get_array_size(ScriptValue array) {
  const Value& a = val(array);
  return a.t == Type::Arr ? int32_t(a.a->size()) : 0;
}

// ---- script functions ------------------------------------------------------------------

ScriptFunction api_get_func(EngineContext ctx, const char* name) {
  if (!ctx || !name) return nullptr;
  auto& funcs = C(ctx)->mod->funcs;
  auto it = funcs.find(name);
  return it == funcs.end() ? nullptr : reinterpret_cast<ScriptFunction>(it->second);
}

ScriptValue api_call_func(EngineContext ctx, ScriptFunction function, int32_t argc, ScriptValue* argv) {
  if (!ctx || !function) return nullptr;
  Context* c = C(ctx);
  if (c->hasPending) return nullptr;  // the run is failing already
  bool outermost = c->running == 0;
  std::vector<Value> args;
  args.reserve(size_t(argc > 0 ? argc : 0));
  try {
    for (int32_t i = 0; i < argc; i++) args.push_back(val(argv ? argv[i] : nullptr));
  } catch (const KvError& e) {  // a handle taken back, inside a handler: the run fails when it returns
    c->hasPending = true;
    c->pending = e.msg;
    return nullptr;
  }
  Rollback rollback(c);
  RunScope scope(c);
  std::string failure;
  try {
    FuncDef* f = reinterpret_cast<FuncDef*>(function);
    // Its body names globals by their slots in its own module: never run it on another's.
    if (f->module != c->mod) c->fail("function '" + f->name + "' belongs to another script module");
    Value r = callFunction(*c, f, args.data(), int(args.size()));
    if (outermost) {
      c->handles.clear();  // what the host made for this call
      return c->handle(std::move(r));
    }
    reclaimCallValues(*c, argv, argc);
    return c->keepCallResult(std::move(r));
  } catch (const KvError& e) {
    failure = e.msg;
  } catch (const std::bad_alloc&) {
    failure = locatedMessage(c->mod->path, ":" + std::to_string(c->line) + ": ", "out of memory");
  }
  if (!outermost) {
    c->hasPending = true;
    c->pending = failure;
    return nullptr;
  }
  std::fprintf(stderr, "%s\n", failure.c_str());
  c->ret.release();
  c->handles.clear();
  if (c->memoryExceeded) {
    rollback.restore();
    returnMemory();
  }
  return nullptr;
}

ScriptValue api_call_event(EngineContext ctx, ScriptFunction function, int32_t argc, ScriptValue* argv) {
  if (!ctx || !function) return nullptr;
  Context* c = C(ctx);
  if (c->running == 0 || c->hasPending) return api_call_func(ctx, function, argc, argv);
  // Beneath a handler: the failure is this call's alone, and the handler
  // beneath finds its primitive name and line as it left them.
  const char* savedName = c->primName;
  int savedLine = c->line;
  ScriptValue r = api_call_func(ctx, function, argc, argv);
  if (c->hasPending) {
    std::fprintf(stderr, "%s\n", c->pending.c_str());
    c->hasPending = false;
    c->pending.clear();
  }
  c->primName = savedName;
  c->line = savedLine;
  return r;
}

// ---- errors ------------------------------------------------------------------------------

void api_input_error(EngineContext ctx) {
  Context* c = errorContext(ctx);
  c->fail(std::string(c->primName) + ": missing or bad arguments");
}

void api_runtime_error(EngineContext ctx, const char* message) {
  errorContext(ctx)->fail(message ? message : "error");
}

void api_runtime_error2(EngineContext ctx, const char* first, const char* second) {
  std::string m = first ? first : "";
  m += second ? second : "";
  errorContext(ctx)->fail(m);
}

// ---- limits a host puts on scripts -------------------------------------------------------

void api_set_path_check(PathCheck check, void* data) {
  PathVetting& v = threadPathVetting();
  v.check = check;
  v.data = check ? data : nullptr;
}

void api_set_memory_limit(EngineContext ctx, int64_t bytes) {
  if (!ctx) return;
  C(ctx)->memoryLimit = bytes > 0 ? bytes : 0;
}

}  // extern "C"

namespace {

// A plug-in reads its path as a C text, which ends at the first NUL byte:
// "picture.png\0.evil" reaches it as "picture.png", another file than the
// one the script named. The arguments of the handler that opens tell: a
// text holding a NUL whose part before it is the path, or the path's
// folder or last name, is refused, as writefile refuses the whole text.
bool cutAtNul(const Context& c, std::string_view path) {
  for (int i = 0; c.primArgs && i < c.primArgc; i++) {
    const Value& v = c.primArgs[i];
    if (v.t != Type::Str) continue;
    const void* nul = std::memchr(v.s->data, 0, v.s->len);
    if (!nul) continue;
    std::string_view cut(v.s->data, size_t(static_cast<const char*>(nul) - v.s->data));
    if (path == cut) return true;
    if (cut.empty()) continue;
    if (path.size() > cut.size() && path.compare(0, cut.size(), cut) == 0 && path[cut.size()] == '/') return true;
    if (path.size() > cut.size() && path.compare(path.size() - cut.size(), cut.size(), cut) == 0 &&
        path[path.size() - cut.size() - 1] == '/')
      return true;
  }
  return false;
}

// api_open_file, and api_open_output's open: standardOutput (when given)
// tells a file written that is the process's own standard output.
int openForPlugin(EngineContext ctx, const char* path, int mode, char* message, bool* standardOutput) {
  static const FileAccess kAccess[] = {FileAccess::Read, FileAccess::Write, FileAccess::Append, FileAccess::Folder,
                                       FileAccess::Folder};
  static const int kUse[] = {KV_PATH_READ, KV_PATH_WRITE, KV_PATH_WRITE, KV_PATH_READ, KV_PATH_WRITE};
  std::string why;
  if (!path || mode < KV_OPEN_READ || mode > KV_OPEN_OUTPUT_FOLDER) {
    if (message) copyMessage(message, std::strerror(EINVAL));
    errno = EINVAL;
    return -1;
  }
  // The check of the module that runs on ctx, as its readfile and writefile use it.
  Context* c = ctx ? C(ctx) : runningContext();
  const PathVetting& vetting = c && c->mod ? c->mod->vetting : threadPathVetting();
  if (c && cutAtNul(*c, path)) {
    if (message) copyMessage(message, "the path contains a NUL byte");
    errno = EINVAL;
    return KV_OPEN_REFUSED;
  }
  // A plug-in reads and writes its descriptor itself, where no deadline
  // can reach: under a time limit it gets regular files only.
  Streams streams;
  if (c && c->limited) streams.mode = Streams::Refused;
  OpenFailure failure;
  int fd = openVettedFd(vetting, path, kUse[mode - 1], kAccess[mode - 1], why, failure, streams, standardOutput);
  if (fd >= 0) return fd;
  if (failure == OpenFailure::Refused) {
    // The path's tail, not the words around it, gives way to fit.
    if (message) copyMessage(message, refusedMessage(shortPath(path, KV_MESSAGE_SIZE - 1 - 21)));
    errno = EACCES;
    return KV_OPEN_REFUSED;
  }
  if (message) copyMessage(message, why);
  return -1;
}

std::atomic<int> reportedFailures{0};

}  // namespace

extern "C" {

int api_open_file(EngineContext ctx, const char* path, int mode, char* message) {
  return openForPlugin(ctx, path, mode, message, nullptr);
}

int api_open_output(EngineContext ctx, const char* path, int mode, FILE** stream, char* message) {
  if (stream) *stream = nullptr;
  if (!stream || (mode != KV_OPEN_WRITE && mode != KV_OPEN_APPEND)) {
    if (message) copyMessage(message, std::strerror(EINVAL));
    errno = EINVAL;
    return -1;
  }
  bool standardOutput = false;
  int fd = openForPlugin(ctx, path, mode, message, &standardOutput);
  if (fd < 0) return fd;
  if (standardOutput) {
    // Shared with print: the one buffer keeps the script's order.
    ::close(fd);
    *stream = stdout;
    return 0;
  }
  *stream = ::fdopen(fd, mode == KV_OPEN_APPEND ? "a" : "w");
  if (!*stream) {
    int saved = errno;
    ::close(fd);
    if (message) copyMessage(message, std::strerror(saved));
    errno = saved;
    return -1;
  }
  return 0;
}

int api_report_failure(const char* message) {
  if (!message) return reportedFailures.load();
  std::fprintf(stderr, "%s\n", message);
  return ++reportedFailures;
}

void api_set_time_limit(EngineContext ctx, double seconds) {
  if (!ctx) return;
  // Far beyond any real limit, and it keeps the deadline's arithmetic finite.
  C(ctx)->timeLimit = seconds > 0 ? std::min(seconds, 1e9) : 0.0;
}

// ---- lengths -------------------------------------------------------------------------------

int64_t api_get_length(ScriptValue value) {
  const Value& v = val(value);
  if (v.t == Type::Buf) return bufCount(v.b) * int64_t(bufElemSize(v.b->kind));
  if (v.t == Type::User) return v.u->bytes > 0 ? v.u->bytes : 0;
  return 0;
}

int64_t api_get_string_length(ScriptValue value) {
  const Value& v = val(value);
  return v.t == Type::Str ? int64_t(v.s->len) : -1;
}

void api_set_length(ScriptValue value, int64_t bytes) {
  const Value& v = val(value);
  if (v.t == Type::User) v.u->bytes = bytes > 0 ? bytes : 0;  // 0 is a real length: nothing lent
}

ScriptValue api_hold_value(ScriptValue value) { return S(new Value(val(value))); }

void api_drop_value(ScriptValue held) { delete V(held); }

}  // extern "C"
