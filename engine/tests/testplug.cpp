// A plug-in used only by the engine's tests: globals and methods under two
// type tags sharing one method name, owned objects that count their
// destruction, and handlers that fail in each way a real module can.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "kvlib.h"

namespace {

constexpr TypeTag kTagA = ('T' << 16) | ('P' << 8) | 'A';
constexpr TypeTag kTagB = ('T' << 16) | ('P' << 8) | 'B';

std::atomic<int> destroyed{0};
std::atomic<int> raiiUnwound{0};

struct Thing {
  int64_t id;
  double cells[8] = {0};
  std::map<std::string, std::string> props;
};

void destroyThing(void* p) {
  delete static_cast<Thing*>(p);
  destroyed++;
}

ScriptValue newThing(EngineContext ctx, int32_t argc, ScriptValue* argv, TypeTag tag) {
  if (argc < 1 || !api_is_integer(argv[0])) api_input_error(ctx);
  Thing* t = new Thing();
  t->id = api_get_integer(ctx, argv[0]);
  return api_create_user(ctx, t, 0, destroyThing, tag);
}

extern "C" ScriptValue tp_new_a(EngineContext ctx, int32_t argc, ScriptValue* argv) { return newThing(ctx, argc, argv, kTagA); }
extern "C" ScriptValue tp_new_b(EngineContext ctx, int32_t argc, ScriptValue* argv) { return newThing(ctx, argc, argv, kTagB); }

ScriptValue nameOf(EngineContext ctx, int32_t argc, ScriptValue* argv, TypeTag tag, const char* prefix) {
  if (argc < 1) api_input_error(ctx);
  Thing* t = static_cast<Thing*>(api_get_user(ctx, argv[0], tag));
  std::string s = prefix + std::to_string(t->id);
  return api_create_string(ctx, s.c_str());
}
extern "C" ScriptValue tp_name_a(EngineContext ctx, int32_t argc, ScriptValue* argv) { return nameOf(ctx, argc, argv, kTagA, "A:"); }
extern "C" ScriptValue tp_name_b(EngineContext ctx, int32_t argc, ScriptValue* argv) { return nameOf(ctx, argc, argv, kTagB, "B:"); }
extern "C" ScriptValue tp_id_a(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 1) api_input_error(ctx);
  return api_create_integer(ctx, static_cast<Thing*>(api_get_user(ctx, argv[0], kTagA))->id);
}
extern "C" ScriptValue tp_name_a_again(EngineContext ctx, int32_t, ScriptValue*) { return api_create_string(ctx, "second registration"); }

// __get(obj, key...) / __set(obj, key..., value) keep texts by joined key.
std::string joinedKey(EngineContext ctx, int32_t from, int32_t to, ScriptValue* argv) {
  std::string k;
  for (int32_t i = from; i < to; i++) {
    if (i > from) k += ",";
    k += api_get_string(ctx, argv[i]);
  }
  return k;
}
extern "C" ScriptValue tp_get(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 2) api_input_error(ctx);
  Thing* t = static_cast<Thing*>(api_get_user(ctx, argv[0], kTagA));
  auto it = t->props.find(joinedKey(ctx, 1, argc, argv));
  return it == t->props.end() ? nullptr : api_create_string(ctx, it->second.c_str());
}
extern "C" ScriptValue tp_set(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 3) api_input_error(ctx);
  Thing* t = static_cast<Thing*>(api_get_user(ctx, argv[0], kTagA));
  t->props[joinedKey(ctx, 1, argc - 1, argv)] = api_get_string(ctx, argv[argc - 1]);
  return nullptr;
}

// Lends the object's eight doubles as untyped memory of a declared length.
extern "C" ScriptValue tp_cells(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 1) api_input_error(ctx);
  Thing* t = static_cast<Thing*>(api_get_user(ctx, argv[0], kTagA));
  ScriptValue pair = api_create_array(ctx, 2);
  ScriptValue mem = api_create_user(ctx, t->cells, 0, nullptr, 0);
  api_set_length(mem, argc > 1 ? api_get_integer(ctx, argv[1]) : int64_t(sizeof t->cells));
  api_set_array_object(ctx, pair, "0", mem);
  api_set_array_object(ctx, pair, "1", api_create_integer(ctx, 8));
  return pair;
}

extern "C" ScriptValue tp_add(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 2 || !api_is_number(argv[0]) || !api_is_number(argv[1])) api_input_error(ctx);
  if (api_is_integer(argv[0]) && api_is_integer(argv[1]))
    return api_create_integer(ctx, api_get_integer(ctx, argv[0]) + api_get_integer(ctx, argv[1]));
  return api_create_real(ctx, api_get_number(ctx, argv[0]) + api_get_number(ctx, argv[1]));
}

struct CountsUnwind {
  ~CountsUnwind() { raiiUnwound++; }
};
extern "C" ScriptValue tp_fail(EngineContext ctx, int32_t, ScriptValue*) {
  CountsUnwind guard;
  api_runtime_error2(ctx, "boom ", "from a handler");
}
extern "C" ScriptValue tp_fail_input(EngineContext ctx, int32_t, ScriptValue*) {
  CountsUnwind guard;
  api_input_error(ctx);
}
extern "C" ScriptValue tp_long_error(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  std::string m(size_t(argc > 0 ? api_get_integer(ctx, argv[0]) : 2000), 'x');
  m += "END";
  api_runtime_error(ctx, m.c_str());
}

// tp_call(name, args...): calls a script function from inside a handler.
extern "C" ScriptValue tp_call(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 1 || !api_is_string(argv[0])) api_input_error(ctx);
  ScriptFunction f = api_get_func(ctx, api_get_string(ctx, argv[0]));
  if (!f) api_runtime_error2(ctx, "no script function ", api_get_string(ctx, argv[0]));
  ScriptValue r = api_call_func(ctx, f, argc - 1, argv + 1);
  return r;
}

// tp_call_count(name, n): calls the function n times, counting the calls that returned.
extern "C" ScriptValue tp_call_count(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 2) api_input_error(ctx);
  ScriptFunction f = api_get_func(ctx, api_get_string(ctx, argv[0]));
  int64_t n = api_get_integer(ctx, argv[1]), done = 0;
  for (int64_t i = 0; i < n; i++) {
    ScriptValue arg = api_create_integer(ctx, i);
    if (api_call_func(ctx, f, 1, &arg)) done++;
  }
  return api_create_integer(ctx, done);
}

// tp_call_progress(name, n): calls the function n times (for ever when n
// is negative) as a model reports its progress: a text, the step and a
// real, made afresh for each call, the result read after it. A text made
// before the calls is read after them: "<calls> <that text> <last result>".
extern "C" ScriptValue tp_call_progress(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 2) api_input_error(ctx);
  ScriptFunction f = api_get_func(ctx, api_get_string(ctx, argv[0]));
  int64_t n = api_get_integer(ctx, argv[1]), done = 0;
  ScriptValue before = api_create_string(ctx, "kept");
  std::string last;
  for (int64_t i = 0; n < 0 || i < n; i++) {
    ScriptValue args[3] = {api_create_string(ctx, "training"), api_create_integer(ctx, i),
                           api_create_real(ctx, 0.5 * double(i))};
    ScriptValue r = api_call_func(ctx, f, 3, args);
    if (!r) break;
    if (api_is_string(r)) last = api_get_string(ctx, r);
    done++;
  }
  std::string text = std::to_string(done) + " " + api_get_string(ctx, before) + " " + last;
  return api_create_string(ctx, text.c_str());
}

// tp_call_named(name, n): calls the function n times as a plug-in reports
// its progress: one text made before the calls, passed to every one of
// them, with an integer made for each (100, 101, ...). Gives the text.
extern "C" ScriptValue tp_call_named(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 2) api_input_error(ctx);
  ScriptFunction f = api_get_func(ctx, api_get_string(ctx, argv[0]));
  int64_t n = api_get_integer(ctx, argv[1]);
  ScriptValue name = api_create_string(ctx, "progress");
  for (int64_t i = 0; i < n; i++) {
    ScriptValue args[2] = {name, api_create_integer(ctx, 100 + i)};
    if (!api_call_func(ctx, f, 2, args)) break;
  }
  return name;
}

// tp_keep_too_long(name, what): calls the function three times, each with a
// text made for it, then uses what a plug-in may not keep that long: "arg"
// passes the second call's text again to the function, "result" reads the
// second call's result after the third, "many" passes the second call's
// text again after 140,000 more calls (more than a slot's generations)
// have used its slot. Gives what it read.
extern "C" ScriptValue tp_keep_too_long(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 2) api_input_error(ctx);
  ScriptFunction f = api_get_func(ctx, api_get_string(ctx, argv[0]));
  std::string what = api_get_string(ctx, argv[1]);
  ScriptValue first = api_create_string(ctx, "first");
  api_call_func(ctx, f, 1, &first);
  ScriptValue second = api_create_string(ctx, "second");
  ScriptValue secondResult = api_call_func(ctx, f, 1, &second);
  ScriptValue third = api_create_integer(ctx, 3);  // made where the second's text was
  ScriptValue thirdResult = api_call_func(ctx, f, 1, &third);
  if (what == "many") {
    for (int i = 0; i < 140000; i++) {
      ScriptValue more = api_create_integer(ctx, i);
      api_call_func(ctx, f, 1, &more);
    }
  }
  if (what == "arg" || what == "many") return api_call_func(ctx, f, 1, &second);
  (void)thirdResult;
  return api_create_string(ctx, api_get_string(ctx, secondResult));
}

// tp_exec_with(path, value): runs another script module, with no limits,
// its global X bound to value; gives 1 when it ran.
extern "C" ScriptValue tp_exec_with(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 2) api_input_error(ctx);
  char message[KV_MESSAGE_SIZE];
  ScriptModule other = api_parse_file(api_get_string(ctx, argv[0]), message);
  if (!other) api_runtime_error(ctx, message);
  api_set_object(api_get_context(other), "X", argv[1]);
  int ran = api_exec_module(other, message) > 0;
  api_delete_module(other);
  return api_create_integer(ctx, ran);
}

// tp_call_event(name, arg [, then fail]): calls the function as an event
// callback of its own, then carries on: the result, or "survived" when the
// call failed; with a third argument it then reports bad arguments itself.
extern "C" ScriptValue tp_call_event(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 2) api_input_error(ctx);
  ScriptFunction f = api_get_func(ctx, api_get_string(ctx, argv[0]));
  ScriptValue r = api_call_event(ctx, f, 1, argv + 1);
  if (argc > 2) api_input_error(ctx);
  return r ? r : api_create_string(ctx, "survived");
}

// A plug-in that lets a foreign exception escape its handler.
extern "C" ScriptValue tp_throw_foreign(EngineContext, int32_t, ScriptValue*) {
  CountsUnwind guard;
  throw 42;
}

// Reads the first byte of lent, untyped memory.
extern "C" ScriptValue tp_first_byte(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 1) api_input_error(ctx);
  return api_create_integer(ctx, *static_cast<unsigned char*>(api_get_user(ctx, argv[0], 0)));
}

// Number readers as plug-ins use them: tp_sum(x...) adds its arguments,
// tp_int(x) reads an integer,
// tp_sum_of(array) the array's elements by position, a.scaled(x) gives x
// times the object's id.
extern "C" ScriptValue tp_sum(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  double sum = 0;
  for (int32_t i = 0; i < argc; i++) sum += api_get_number(ctx, argv[i]);
  return api_create_real(ctx, sum);
}
extern "C" ScriptValue tp_int(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 1) api_input_error(ctx);
  return api_create_integer(ctx, api_get_integer(ctx, argv[0]));
}
extern "C" ScriptValue tp_sum_of(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 1) api_input_error(ctx);
  double sum = 0;
  for (int32_t i = 0; i < api_get_array_size(argv[0]); i++) sum += api_get_real(ctx, api_get_array_object2(ctx, argv[0], i));
  return api_create_real(ctx, sum);
}
extern "C" ScriptValue tp_scaled(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 2) api_input_error(ctx);
  Thing* t = static_cast<Thing*>(api_get_user(ctx, argv[0], kTagA));
  return api_create_real(ctx, double(t->id) * api_get_number(ctx, argv[1]));
}

extern "C" ScriptValue tp_destroyed(EngineContext ctx, int32_t, ScriptValue*) { return api_create_integer(ctx, destroyed.load()); }

struct Registrar {
  Registrar() {
    api_add_primitive("tp_new_a", 0, tp_new_a);
    api_add_primitive("tp_new_b", 0, tp_new_b);
    api_add_primitive("name", kTagA, tp_name_a);
    api_add_primitive("name", kTagB, tp_name_b);
    api_add_primitive("name", kTagA, tp_name_a_again);  // repeated: the first stays
    api_add_primitive("__get", kTagA, tp_get);
    api_add_primitive("__set", kTagA, tp_set);
    api_add_primitive("cells", kTagA, tp_cells);
    api_add_primitive("tp_add", 0, tp_add);
    api_add_primitive("tp_id_a", 0, tp_id_a);
    api_add_primitive("tp_fail", 0, tp_fail);
    api_add_primitive("tp_fail_input", 0, tp_fail_input);
    api_add_primitive("tp_long_error", 0, tp_long_error);
    api_add_primitive("tp_call", 0, tp_call);
    api_add_primitive("tp_call_count", 0, tp_call_count);
    api_add_primitive("tp_call_progress", 0, tp_call_progress);
    api_add_primitive("tp_exec_with", 0, tp_exec_with);
    api_add_primitive("tp_call_named", 0, tp_call_named);
    api_add_primitive("tp_keep_too_long", 0, tp_keep_too_long);
    api_add_primitive("tp_call_event", 0, tp_call_event);
    api_add_primitive("tp_destroyed", 0, tp_destroyed);
    api_add_primitive("tp_throw_foreign", 0, tp_throw_foreign);
    api_add_primitive("tp_first_byte", 0, tp_first_byte);
    api_add_primitive("tp_sum", 0, tp_sum);
    api_add_primitive("tp_sum_of", 0, tp_sum_of);
    api_add_primitive("tp_int", 0, tp_int);
    api_add_primitive("scaled", kTagA, tp_scaled);
  }
} registrar;

}  // namespace

// Read by the C++ tests through dlsym.
extern "C" __attribute__((visibility("default"))) int tp_destroyed_count() { return destroyed.load(); }
extern "C" __attribute__((visibility("default"))) int tp_unwound_count() { return raiiUnwound.load(); }
