// The engine's C interface, driven the way hosts and plug-ins drive it.
#include <dlfcn.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <unordered_map>
#include <string>
#include <thread>
#include <vector>

#include "kvlib.h"
#include "script_files.h"

namespace {

using kvtest::tempDir;
using kvtest::writeScript;

// The test plug-in, loaded once here and again (the same load) by scripts.
struct Plugin {
  // Loaded when the struct is made. RTLD_GLOBAL lets libraries loaded later use its symbols. The
  // two counters below run for the whole process, so tests compare the difference before and
  // after, not the number itself.
  void* handle = dlopen(KV_TESTPLUG_PATH, RTLD_NOW | RTLD_GLOBAL);
  int destroyed() { return reinterpret_cast<int (*)()>(dlsym(handle, "tp_destroyed_count"))(); }
  int unwound() { return reinterpret_cast<int (*)()>(dlsym(handle, "tp_unwound_count"))(); }
};
// The first call, made in main, loads the plug-in; later calls return the same object, and the
// library is not closed again.
Plugin& plugin() {
  static Plugin p;
  return p;
}

// Parses and runs a script that starts with "import kvtestplug;", binding an
// empty array OUT that the script fills for the test to read.
struct ScriptRun {
  ScriptModule module = nullptr;
  EngineContext ctx = nullptr;
  ScriptValue out = nullptr;
  char error[KV_MESSAGE_SIZE] = "";
  // Stays -1 when the script did not parse; otherwise it is what api_exec_module returned, 1 for
  // success and 0 for a failed run.
  int ok = -1;

  explicit ScriptRun(const std::string& body, const std::string& name = "case.kvs") {
    std::string path = writeScript(name, "import kvtestplug;\n" + body);
    module = api_parse_file(path.c_str(), error);
    if (!module) return;
    ctx = api_get_context(module);
    out = api_create_array(ctx, 0);
    // OUT has to be bound before the run, because the script stores into it from its first
    // statements on.
    api_set_object(ctx, "OUT", out);
    ok = api_exec_module(module, error);
  }
  ~ScriptRun() {
    if (module) api_delete_module(module);
  }
  // Reads a result as text whatever its kind, so tests expect "7.0" for a real and "7" for an
  // integer. A key that was not set gives "<missing>", which tells it from an empty text. It also
  // works after a failed run, to see how far the script came.
  std::string get(const char* key) {
    ScriptValue v = api_get_array_object(ctx, out, key);
    return v ? api_get_string(ctx, v) : "<missing>";
  }
};

// Both kinds of object have a method called name. The letter in each answer shows which one served
// the call, and the number shows that it got the right object.
TEST(Api, MethodsDispatchByTagAndFirstRegistrationServes) {
  ScriptRun r("OUT.a = tp_new_a(1).name(); OUT.b = tp_new_b(2).name();");
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.get("a"), "A:1");
  EXPECT_EQ(r.get("b"), "B:2");
}

// cells is a method other tests call on the first kind of object, so looking it up by name alone
// would find it. The lookup has to take the object's type into account and name that type in the
// message.
TEST(Api, UnknownMethodNamesTheType) {
  ScriptRun r("tp_new_b(1).cells();");
  EXPECT_EQ(r.ok, 0);
  EXPECT_NE(std::string(r.error).find("no method 'cells' for TPB values"), std::string::npos) << r.error;
}

// The first count is taken by the script's own last line, the second after the module has been
// deleted. A value still held by a global at the end shows up only in the second.
struct OwnershipCase {
  const char* body;
  int diedDuringRun;
  int diedInAll;
};

TEST(Api, OwnedValuesAreDestroyedExactlyOnce) {
  // In the case with y = x, clearing x leaves one reference, so nothing dies until the module
  // does: 0, then 1. In the push case the same object sits in two elements and dies when the
  // second is cleared. A second destruction would make a count too high, a leak too low.
  const OwnershipCase cases[] = {
      {"var x = tp_new_a(1); x = 0;", 1, 1},
      {"var a = [tp_new_a(1)]; a[0] = 0;", 1, 1},
      {"var a = {k: tp_new_a(1)}; a = null;", 1, 1},
      {"function f() { var t = tp_new_a(1); return 0; } f();", 1, 1},
      {"function f() { return tp_new_a(1); } var k = f(); k = 1;", 1, 1},
      {"tp_new_a(1);", 1, 1},
      {"G = tp_new_a(1);", 0, 1},
      {"var a = [tp_new_a(1), tp_new_b(2)];", 0, 2},
      {"var x = tp_new_a(1); var y = x; x = 0;", 0, 1},
      {"var a = [tp_new_a(1)]; push(a, a[0]); a[0] = 0; a[1] = 0;", 1, 1},
      {"var x = tp_new_a(1); tp_fail();", 0, 1},
  };
  for (const OwnershipCase& c : cases) {
    int before = plugin().destroyed();
    {
      // The run lives in its own block so that its destructor deletes the module before the total
      // is compared below. The case ending in tp_fail does not reach the last line, so only its
      // total is checked.
      ScriptRun r(std::string("var before = tp_destroyed();\n") + c.body + "\nOUT.died = tp_destroyed() - before;");
      if (r.ok == 1) {
        EXPECT_EQ(r.get("died"), std::to_string(c.diedDuringRun)) << c.body;
      }
    }
    EXPECT_EQ(plugin().destroyed() - before, c.diedInAll) << c.body;
  }
}

TEST(Api, ErrorInHandlerUnwindsItAndNamesTheLine) {
  int before = plugin().unwound();
  ScriptRun r("var x = 1;\ntp_fail();\nOUT.after = 1;", "unwind.kvs");
  EXPECT_EQ(r.ok, 0);
  // Exactly one more unwinding: the handler's C++ objects were destroyed on the way out although
  // the error left it midway.
  EXPECT_EQ(plugin().unwound() - before, 1);
  std::string msg = r.error;
  EXPECT_NE(msg.find("unwind.kvs:3: boom from a handler"), std::string::npos) << msg;
  EXPECT_EQ(r.get("after"), "<missing>");
}

TEST(Api, InputErrorNamesTheFunction) {
  // The handler reports only that its argument was bad; the script's name, the line and the
  // function's name are expected to be put in front of that.
  ScriptRun r("tp_new_a(\"not a number\");");
  EXPECT_EQ(r.ok, 0);
  EXPECT_NE(std::string(r.error).find("case.kvs:2: tp_new_a: missing or bad arguments"), std::string::npos) << r.error;
}

TEST(Api, GetUserWithAnotherTagFails) {
  ScriptRun r("var b = tp_new_b(1);\nOUT.id = tp_id_a(b);\n");
  EXPECT_EQ(r.ok, 0);
  EXPECT_NE(std::string(r.error).find("case.kvs:3: tp_id_a: missing or bad arguments (expected a TPA object, got a TPB object)"),
            std::string::npos) << r.error;
  // The right kind of object passes through the same function, so the failure above comes from the
  // tag and not from the call itself.
  ScriptRun ok("OUT.id = tp_id_a(tp_new_a(5));");
  ASSERT_EQ(ok.ok, 1) << ok.error;
  EXPECT_EQ(ok.get("id"), "5");
}

TEST(Api, UntypedMemoryIsAskedForByName) {
  ScriptRun r("OUT.b = tp_first_byte(buffer(\"byte\", [65]));\ntp_first_byte(tp_new_a(1));\n");
  EXPECT_EQ(r.ok, 0);
  // What the script stored before it failed on the next line is still there to read.
  EXPECT_EQ(r.get("b"), "65");
  EXPECT_NE(std::string(r.error).find("case.kvs:3: tp_first_byte: missing or bad arguments (expected an untyped value, got a TPA object)"),
            std::string::npos) << r.error;
}

TEST(Api, ForeignExceptionFromHandlerFailsTheRun) {
  int before = plugin().unwound();
  // The plug-in throws an exception of its own. It must not escape through the script engine into
  // the host: the run ends with a message, and the handler is still unwound once.
  ScriptRun r("var x = 1;\ntp_throw_foreign();\nOUT.after = 1;\n", "foreign.kvs");
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(plugin().unwound() - before, 1);
  EXPECT_NE(std::string(r.error).find("foreign.kvs:3: tp_throw_foreign: failed with an exception"), std::string::npos)
      << r.error;
  EXPECT_EQ(r.get("after"), "<missing>");
}

TEST(Api, GetSetProtocolOnUserValues) {
  // The names and the index pair are handed to the object instead of to an array. The compound
  // assignment needs both directions: it reads "red", appends "dish" and stores the result back.
  ScriptRun r("var a = tp_new_a(1);\na.colour = \"red\";\na[1, 2] = \"cell\";\nOUT.c = a.colour;\nOUT.d = a[1, 2];\n"
        "a.colour += \"dish\";\nOUT.e = a.colour;");
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.get("c"), "red");
  EXPECT_EQ(r.get("d"), "cell");
  EXPECT_EQ(r.get("e"), "reddish");
}

TEST(Api, NestedCallsFromHandlers) {
  // Handlers call back into the script. twice(21) gives 42; deeper(5) goes from handler to script
  // to handler to script and gives 10 + 1 = 11. The last call makes 1000 callbacks from inside one
  // handler.
  ScriptRun r("function twice(v) { return tp_add(v, v); }\n"
        "function deeper(v) { return tp_call(\"twice\", v) + 1; }\n"
        "OUT.r = tp_call(\"twice\", 21);\nOUT.s = tp_call(\"deeper\", 5);\n"
        "OUT.n = tp_call_count(\"twice\", 1000);");
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.get("r"), "42");
  EXPECT_EQ(r.get("s"), "11");
  EXPECT_EQ(r.get("n"), "1000");
}

TEST(Api, ErrorInNestedCallFailsTheRunAfterTheHandlerReturns) {
  // The callback fails when its argument is 3. The handler's own result must not be stored
  // afterwards, so n is missing as well as after, and the message names the line inside the
  // callback rather than the line that called the handler.
  ScriptRun r("function bad(i) { if (i == 3) error(\"inner failure\"); return 1; }\n"
        "OUT.n = tp_call_count(\"bad\", 10);\nOUT.after = 1;",
        "nested.kvs");
  EXPECT_EQ(r.ok, 0);
  EXPECT_NE(std::string(r.error).find("nested.kvs:2: inner failure"), std::string::npos) << r.error;
  EXPECT_EQ(r.get("n"), "<missing>");
  EXPECT_EQ(r.get("after"), "<missing>");
}

TEST(Api, FailedEventCallbackEndsThatCallOnly) {
  testing::internal::CaptureStderr();
  // A callback made as an event fails alone: its message goes to stderr, the handler answers
  // "survived" and the run goes on. With 4 the callback returns 8. In the last case the failure
  // sits one level deeper and ends only the inner event, so outer still returns its text.
  ScriptRun r("function bad(i) { if (i == 3) error(\"nested failure\"); return i * 2; }\n"
        "function outer(i) { return \"outer \" + tp_call_event(\"bad\", i); }\n"
        "OUT.a = tp_call_event(\"bad\", 3);\nOUT.b = tp_call_event(\"bad\", 4);\n"
        "OUT.c = tp_call_event(\"outer\", 3);\nOUT.after = 1;",
        "event.kvs");
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.get("a"), "survived");
  EXPECT_EQ(r.get("b"), "8");
  EXPECT_EQ(r.get("c"), "outer survived");
  EXPECT_EQ(r.get("after"), "1");
  EXPECT_NE(err.find("event.kvs:2: nested failure"), std::string::npos) << err;

  // The handler beneath still fails under its own name and line.
  testing::internal::CaptureStderr();
  ScriptRun s("function bad(i) { error(\"nested failure\"); }\n\n\nOUT.x = tp_call_event(\"bad\", 1, 1);",
              "event2.kvs");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.ok, 0);
  EXPECT_NE(std::string(s.error).find("event2.kvs:5: tp_call_event: missing or bad arguments"),
            std::string::npos) << s.error;
}

TEST(Api, GlobalBoundBeforeRunIsSeenFilledAndShared) {
  char error[KV_MESSAGE_SIZE] = "";
  std::string path = writeScript("bind.kvs", "OUT.n = length(DATA);\nOUT.k = DATA.k;\nDATA.fromScript = 7;\n");
  ScriptModule m = api_parse_file(path.c_str(), error);
  ASSERT_TRUE(m) << error;
  EngineContext ctx = api_get_context(m);
  ScriptValue data = api_create_array(ctx, 0);
  ScriptValue out = api_create_array(ctx, 0);
  api_set_object(ctx, "DATA", data);
  api_set_object(ctx, "OUT", out);
  // DATA is already bound here. That the script still sees these two elements shows that binding
  // shares the array rather than copying it.
  api_set_array_object(ctx, data, "k", api_create_string(ctx, "filled later"));  // after binding
  api_set_array_object(ctx, data, "j", api_create_real(ctx, 2.5));
  ASSERT_EQ(api_exec_module(m, error), 1) << error;
  // k and j make 2. The script adds fromScript only after it has taken the length, and the host
  // then finds that element in its own array.
  EXPECT_EQ(api_get_integer(ctx, api_get_array_object(ctx, out, "n")), 2);
  EXPECT_STREQ(api_get_string(ctx, api_get_array_object(ctx, out, "k")), "filled later");
  EXPECT_EQ(api_get_integer(ctx, api_get_array_object(ctx, data, "fromScript")), 7);
  api_delete_module(m);
}

TEST(Api, ArraysByKeyAndPosition) {
  // The 2 is no element count: after three keys are stored the size is 3. These calls are made
  // without a context, outside any module.
  ScriptValue a = api_create_array(nullptr, 2);
  api_set_array_object(nullptr, a, "0", api_create_integer(nullptr, 10));
  api_set_array_object(nullptr, a, "1", api_create_integer(nullptr, 11));
  api_set_array_object(nullptr, a, "name", api_create_string(nullptr, "n"));
  EXPECT_EQ(api_get_array_size(a), 3);
  // Position and key are two ways to the same elements: "0" and "1" stand first because they were
  // stored first, and "name" stands at position 2.
  EXPECT_EQ(api_get_integer(nullptr, api_get_array_object2(nullptr, a, 1)), 11);
  EXPECT_STREQ(api_get_string(nullptr, api_get_array_object2(nullptr, a, 2)), "n");
  api_set_array_object2(nullptr, a, 0, api_create_integer(nullptr, 20));  // replaces, keeps the key
  EXPECT_EQ(api_get_integer(nullptr, api_get_array_object(nullptr, a, "0")), 20);
  api_set_array_object(nullptr, a, "name", api_create_integer(nullptr, 5));  // same key: replaced
  EXPECT_EQ(api_get_array_size(a), 3);
  api_set_array_object2(nullptr, a, 3, api_create_integer(nullptr, 30));  // one past the end: appended
  EXPECT_EQ(api_get_integer(nullptr, api_get_array_object(nullptr, a, "3")), 30);
  // Past the end never replaces an element that holds the next position's key.
  ScriptValue k = api_create_array(nullptr, 0);
  api_set_array_object(nullptr, k, "1", api_create_string(nullptr, "keyed"));
  // The one element holds key "1" but stands at position 0. Position 1 is therefore past the end
  // and must add an element; taking the position for a key would overwrite "keyed".
  api_set_array_object2(nullptr, k, 1, api_create_string(nullptr, "appended"));
  EXPECT_EQ(api_get_array_size(k), 2);
  EXPECT_STREQ(api_get_string(nullptr, api_get_array_object(nullptr, k, "1")), "keyed");
  EXPECT_STREQ(api_get_string(nullptr, api_get_array_object2(nullptr, k, 1)), "appended");
  // A position or a key that does not exist gives null instead of an error, and the size of
  // something that is no array is 0.
  EXPECT_EQ(api_get_array_object2(nullptr, a, 9), nullptr);
  EXPECT_EQ(api_get_array_object(nullptr, a, "missing"), nullptr);
  EXPECT_EQ(api_get_array_size(api_create_integer(nullptr, 1)), 0);
}

TEST(Api, ReadersConvertOtherKinds) {
  // Reals are cut towards zero, so -2.9 becomes -2 and not -3.
  EXPECT_EQ(api_get_integer(nullptr, api_create_real(nullptr, -2.9)), -2);
  EXPECT_EQ(api_get_integer(nullptr, api_create_string(nullptr, "12")), 12);
  EXPECT_DOUBLE_EQ(api_get_number(nullptr, api_create_integer(nullptr, 3)), 3.0);
  EXPECT_DOUBLE_EQ(api_get_real(nullptr, api_create_string(nullptr, "2.5")), 2.5);
  EXPECT_STREQ(api_get_string(nullptr, api_create_integer(nullptr, 7)), "7");
  EXPECT_STREQ(api_get_string(nullptr, nullptr), "");
  EXPECT_TRUE(api_is_number(api_create_integer(nullptr, 1)));
  // The test goes by the kind of the value: a real that happens to be whole is still no integer.
  EXPECT_FALSE(api_is_integer(api_create_real(nullptr, 1)));
  // The tag comes back as it was given. Below, a null pointer with tag 0 is still a user value.
  EXPECT_EQ(api_get_type(api_create_user(nullptr, nullptr, 0, nullptr, 0x495341)), 0x495341u);
  EXPECT_TRUE(api_is_user(api_create_user(nullptr, nullptr, 0, nullptr, 0)));
}

// Number readers take numbers and numeric texts; anything else fails the
// call, naming the argument as the script counts it (a method's first
// argument after the object is 1) and what it got. The integer reader
// reads null as 0.
TEST(Api, NumberReadersRefuseWhatIsNoNumber) {
  struct Case {
    const char* call;
    const char* result;  // the value read, or the end of the run's message
  };
  // The calls cover plain arguments, methods and elements of an array. The array's elements have
  // no argument number, so that message leaves it out. In the last case the quoted text is cut
  // after 40 characters and marked with three dots.
  const Case cases[] = {
      {"tp_sum(2.5, 4)", "6.5"},
      {"tp_sum(\"0.5\", \" 7 \")", "7.5"},
      {"tp_sum(\"1e3\")", "1000.0"},
      {"tp_sum(1, \"abc\")", "tp_sum: missing or bad arguments (argument 2: expected a number, got the text \"abc\")"},
      {"tp_sum(\"\")", "tp_sum: missing or bad arguments (argument 1: expected a number, got the text \"\")"},
      {"tp_sum(\"ten\", 45)", "(argument 1: expected a number, got the text \"ten\")"},
      {"tp_sum(\"0.5 m\")", "(argument 1: expected a number, got the text \"0.5 m\")"},
      {"tp_sum(null)", "tp_sum: missing or bad arguments (argument 1: expected a number, got null)"},
      {"tp_sum(3, [1])", "(argument 2: expected a number, got an array)"},
      {"tp_sum(tp_new_b(1))", "(argument 1: expected a number, got a user)"},
      {"tp_new_a(4).scaled(\"0.25\")", "1.0"},
      {"tp_new_a(4).scaled(\"x\")", "scaled: missing or bad arguments (argument 1: expected a number, got the text \"x\")"},
      {"tp_new_a(4).scaled(null)", "scaled: missing or bad arguments (argument 1: expected a number, got null)"},
      {"tp_sum_of([1, \"2\", 3.5])", "6.5"},
      {"tp_sum_of([1, \"two\"])", "tp_sum_of: missing or bad arguments (expected a number, got the text \"two\")"},
      {"tp_int(\"12\")", "12"},
      {"tp_int(-2.9)", "-2"},
      {"tp_int(null)", "0"},  // hosts read absent flags and array entries as 0
      {"tp_int(\"ten\")", "tp_int: missing or bad arguments (argument 1: expected a number, got the text \"ten\")"},
      {"tp_int([3])", "tp_int: missing or bad arguments (argument 1: expected a number, got an array)"},
      {"tp_sum(\"0123456789012345678901234567890123456789-and-more\")",
       "got the text \"0123456789012345678901234567890123456789...\")"},
  };
  for (const Case& c : cases) {
    ScriptRun r(std::string("OUT.v = ") + c.call + ";");
    const std::string expected = c.result;
    // A run that succeeds must give exactly the expected value, and one that fails must end with
    // the expected text. A case that goes the wrong way fails in either branch, since a value does
    // not end a message and a message is not a value.
    if (r.ok == 1) {
      EXPECT_EQ(r.get("v"), expected) << c.call;
    } else {
      const std::string msg = r.error;
      EXPECT_TRUE(msg.size() >= expected.size() && msg.compare(msg.size() - expected.size(), expected.size(), expected) == 0)
          << c.call << ": " << msg;
    }
  }
  // Outside a run there is no call to fail: the value reads as 0.
  EXPECT_DOUBLE_EQ(api_get_number(nullptr, api_create_string(nullptr, "abc")), 0.0);
  EXPECT_DOUBLE_EQ(api_get_real(nullptr, nullptr), 0.0);
}

TEST(Api, LongMessagesAreCutToFitTheBuffer) {
  struct Guarded {
    char msg[KV_MESSAGE_SIZE];
    char guard[64];
  } g;
  // guard lies behind msg in the struct, so a write past the end of the message buffer changes the
  // pattern checked below.
  std::memset(g.guard, 0x5A, sizeof g.guard);
  std::string path = writeScript("long.kvs", "import kvtestplug;\ntp_long_error(2000);\n");
  ScriptModule m = api_parse_file(path.c_str(), g.msg);
  ASSERT_TRUE(m);
  EXPECT_EQ(api_exec_module(m, g.msg), 0);
  // A message of 2000 characters fills the buffer up to its last byte, which holds the NUL.
  EXPECT_EQ(std::strlen(g.msg), size_t(KV_MESSAGE_SIZE - 1));
  for (char ch : g.guard) ASSERT_EQ(ch, 0x5A);
  api_delete_module(m);
  // Multi-byte text is cut between characters, never inside one.
  std::string utf(400, ' ');
  std::string body = "error(\"";
  // Each of these characters takes two bytes, the first of them 0xC3. A message that ends in 0xC3
  // has therefore been cut in the middle of one.
  for (int i = 0; i < 200; i++) body += "\xC3\xA9";  // é
  path = writeScript("utf.kvs", body + "\");\n");
  m = api_parse_file(path.c_str(), g.msg);
  ASSERT_TRUE(m);
  EXPECT_EQ(api_exec_module(m, g.msg), 0);
  size_t n = std::strlen(g.msg);
  EXPECT_LE(n, size_t(KV_MESSAGE_SIZE - 1));
  EXPECT_NE(uint8_t(g.msg[n - 1]), 0xC3);
  api_delete_module(m);
}

TEST(Api, ParseErrorsAndUntouchedBufferOnSuccess) {
  char msg[KV_MESSAGE_SIZE];
  // The buffer is filled with a known letter to show that a successful parse does not write to it,
  // not even a NUL.
  std::memset(msg, 'Q', sizeof msg);
  std::string ok = writeScript("ok.kvs", "var x = 1;\n");
  ScriptModule m = api_parse_file(ok.c_str(), msg);
  ASSERT_TRUE(m);
  for (char ch : msg) ASSERT_EQ(ch, 'Q');
  api_delete_module(m);
  std::string bad = writeScript("bad.kvs", "var x = 1;\nif (x { }\n");
  EXPECT_EQ(api_parse_file(bad.c_str(), msg), nullptr);
  // The script is written without the import line, so its second line is reported as 2. The brace
  // is the seventh character of "if (x { }", hence column 7. The whole message is compared, path
  // included.
  EXPECT_EQ(std::string(msg), bad + ":2:7: expected ')' but found '{'");
  EXPECT_EQ(api_parse_file((tempDir() + "/nowhere.kvs").c_str(), msg), nullptr);
  EXPECT_NE(std::string(msg).find("cannot open script"), std::string::npos);
  // A directory is no script: only regular files are opened.
  EXPECT_EQ(api_parse_file(tempDir().c_str(), msg), nullptr);
  EXPECT_NE(std::string(msg).find("cannot open script '" + tempDir() + "': Is a directory"), std::string::npos) << msg;
  // A relative path under a base directory.
  writeScript("rel.kvs", "var y = 2;\n");
  // The bare name is looked up under the folder given as third argument, not under the current
  // one.
  m = api_parse_file2("rel.kvs", msg, tempDir().c_str());
  ASSERT_TRUE(m) << msg;
  api_delete_module(m);
}

TEST(Api, HostCallsAfterTheRunDoNotAccumulate) {
  char error[KV_MESSAGE_SIZE] = "";
  std::string path = writeScript("events.kvs",
                                 "var count = 0;\nfunction onTimer(name, n) { count += n; return name + count; }\n"
                                 "function broken() { return undefinedThing; }\n");
  ScriptModule m = api_parse_file(path.c_str(), error);
  ASSERT_TRUE(m);
  ASSERT_EQ(api_exec_module(m, error), 1) << error;
  EngineContext ctx = api_get_context(m);
  ScriptFunction f = api_get_func(ctx, "onTimer");
  ASSERT_TRUE(f);
  EXPECT_EQ(api_get_func(ctx, "noSuchFunction"), nullptr);
  // Calling a null function gives null, so a host may pass on the result of a failed api_get_func
  // without testing it.
  EXPECT_EQ(api_call_func(ctx, nullptr, 0, nullptr), nullptr);
  // The second number in statm is the count of resident pages; times the page size it gives the
  // memory in use in bytes.
  auto rss = [] {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f && std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    if (f) std::fclose(f);
    return resident * sysconf(_SC_PAGESIZE);
  };
  [[maybe_unused]] long start = 0;
  for (int i = 0; i < 200000; i++) {
    ScriptValue args[2] = {api_create_string(ctx, "timer"), api_create_integer(ctx, 1)};
    ScriptValue r = api_call_func(ctx, f, 2, args);
    ASSERT_TRUE(r);
    // The starting point is taken after 1000 calls, so memory set up by the first ones does not
    // count as growth. The attribute on start is for builds in which the comparison below is left
    // out.
    if (i == 1000) start = rss();
    if (i == 199999) {
      // The script's global count keeps its value from one host call to the next: 200,000 calls
      // that each add 1 end in "timer200000".
      EXPECT_STREQ(api_get_string(ctx, r), "timer200000");
    }
  }
#if !defined(__SANITIZE_ADDRESS__)  // AddressSanitizer holds freed memory back on purpose
  // The limit is 4 MiB over some 199,000 calls, about 21 bytes each, so even one small block left
  // behind per call would exceed it.
  EXPECT_LT(rss() - start, 4L << 20);  // 200,000 calls: no growth per call
#endif
  testing::internal::CaptureStderr();
  // There is no run whose message buffer could take the error of a host call, so it goes to stderr
  // and the result is null.
  EXPECT_EQ(api_call_func(ctx, api_get_func(ctx, "broken"), 0, nullptr), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("events.kvs:3: undefined variable 'undefinedThing'"), std::string::npos) << err;
  api_delete_module(m);
}

TEST(Api, FunctionOfAnotherModuleIsRefused) {
  char error[KV_MESSAGE_SIZE] = "";
  std::string a = writeScript("owner.kvs", "var x = 1;\nvar y = 2;\nfunction f() { return y; }\n");
  std::string b = writeScript("other.kvs", "var z = 3;\n");
  ScriptModule ma = api_parse_file(a.c_str(), error);
  ScriptModule mb = api_parse_file(b.c_str(), error);
  ASSERT_TRUE(ma && mb) << error;
  ASSERT_EQ(api_exec_module(ma, error), 1) << error;
  ASSERT_EQ(api_exec_module(mb, error), 1) << error;
  ScriptFunction f = api_get_func(api_get_context(ma), "f");
  ASSERT_TRUE(f);
  // The same function works through the context of its own module. The refusal below is therefore
  // due to the other context alone, and it names the function.
  EXPECT_EQ(api_get_integer(nullptr, api_call_func(api_get_context(ma), f, 0, nullptr)), 2);
  testing::internal::CaptureStderr();
  EXPECT_EQ(api_call_func(api_get_context(mb), f, 0, nullptr), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("function 'f' belongs to another script module"), std::string::npos) << err;
  api_delete_module(mb);
  api_delete_module(ma);
}

TEST(Api, LentMemoryIsBoundedByItsDeclaredLength) {
  // cells lends 64 bytes, which are 8 doubles. The 5 written through v is read back through w, so
  // both views reach the same memory. The text is cut to 63 bytes because the last one is needed
  // for its NUL.
  ScriptRun r("var t = tp_new_a(1);\nvar m = t.cells();\nvar v = view(m[0], \"double\");\n"
        "OUT.n = length(v);\nv[7] = 5;\nvar w = view(m[0], \"double\", 8);\nOUT.last = w[7];\n"
        "OUT.len = puttext(m[0], \"a text longer than sixty-four bytes, which must be cut to fit the memory\");\n"
        "OUT.text = length(gettext(m[0]));\n");
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.get("n"), "8");
  EXPECT_EQ(r.get("last"), "5.0");
  EXPECT_EQ(r.get("len"), "63");
  EXPECT_EQ(r.get("text"), "63");
  // 9 doubles need 72 bytes, more than the 64 declared, so making the view fails before any
  // element is touched.
  ScriptRun past("var t = tp_new_a(1);\nvar v = view(t.cells()[0], \"double\", 9);\n");
  EXPECT_EQ(past.ok, 0);
  EXPECT_NE(std::string(past.error).find("run past the 64 bytes"), std::string::npos) << past.error;
  // As floats the same 64 bytes hold 16 elements, so 16 is the first index outside.
  ScriptRun idx("var t = tp_new_a(1);\nvar v = view(t.cells()[0], \"float\");\nv[16] = 1;\n");
  EXPECT_EQ(idx.ok, 0);
  EXPECT_NE(std::string(idx.error).find("index 16 out of range (buffer of 16)"), std::string::npos) << idx.error;
  ScriptRun obj("var t = tp_new_a(1);\nview(t, \"byte\", 1);\n");
  EXPECT_EQ(obj.ok, 0);  // a plug-in's own object is not memory to poke
  ScriptRun none("var t = tp_new_a(1);\nview(t.cells(0)[0], \"double\", 1);\n");
  EXPECT_EQ(none.ok, 0);  // a declared length of 0 bytes is a length, not "unknown"
  EXPECT_NE(std::string(none.error).find("run past the 0 bytes"), std::string::npos) << none.error;
}

// A module holds the value it lent past the call, and withdraws the memory
// by declaring length 0: views made earlier, and views of those, then fail
// instead of reaching the memory.
TEST(Api, WithdrawnLentMemoryStopsEveryViewOverIt) {
  // static keeps the memory alive for the whole program. The user value is made without a
  // destructor, so the engine does not try to free it.
  static double cells[8] = {0};
  ScriptValue held = api_hold_value(api_create_user(nullptr, cells, 0, nullptr, 0));
  api_set_length(held, sizeof cells);
  std::string path = writeScript("withdraw.kvs",
                                 "var v = view(LENT, \"double\");\nvar vv = view(v, \"float\");\nv[0] = 1.5;\n"
                                 "function poke() { v[0] = 9; }\nfunction peek() { return vv[0]; }\n"
                                 "function lengths() { return string(length(v)) + \" \" + string(length(vv)); }\n");
  char error[KV_MESSAGE_SIZE] = "";
  ScriptModule module = api_parse_file(path.c_str(), error);
  ASSERT_NE(module, nullptr) << error;
  EngineContext ctx = api_get_context(module);
  api_set_object(ctx, "LENT", held);
  ASSERT_EQ(api_exec_module(module, error), 1) << error;
  ScriptValue lengths = api_call_func(ctx, api_get_func(ctx, "lengths"), 0, nullptr);
  // v spans 64 / 8 = 8 doubles and vv, a view of v, the same 64 bytes as 16 floats.
  EXPECT_STREQ(api_get_string(ctx, lengths), "8 16");
  EXPECT_EQ(cells[0], 1.5);

  // bufCount walks from vv through v to the user value and takes the smallest length it finds, now
  // 0 bytes for both. Dropping the host's hold afterwards does no harm to that, since the view
  // keeps its own reference to the lender.
  api_set_length(held, 0);
  api_drop_value(held);
  lengths = api_call_func(ctx, api_get_func(ctx, "lengths"), 0, nullptr);
  EXPECT_STREQ(api_get_string(ctx, lengths), "0 0");
  EXPECT_EQ(api_call_func(ctx, api_get_func(ctx, "poke"), 0, nullptr), nullptr);
  EXPECT_EQ(api_call_func(ctx, api_get_func(ctx, "peek"), 0, nullptr), nullptr);
  // Still 1.5 and not 9: the refused poke did not write. The final drop of a null value must be
  // accepted too.
  EXPECT_EQ(cells[0], 1.5);
  api_delete_module(module);
  api_drop_value(nullptr);
}

TEST(Api, LengthsOfValues) {
  ScriptValue u = api_create_user(nullptr, nullptr, 0, nullptr, 0);
  // A user value without a declared length reads as 0. The declared length has nothing to do with
  // the length of a text, so a string gives 0 here as well.
  EXPECT_EQ(api_get_length(u), 0);
  api_set_length(u, 256);
  EXPECT_EQ(api_get_length(u), 256);
  EXPECT_EQ(api_get_length(api_create_string(nullptr, "abc")), 0);
}

TEST(Api, StringLengthsCountInnerNulBytes) {
  char error[KV_MESSAGE_SIZE] = "";
  const std::string path = ::testing::TempDir() + "string_lengths.kvs";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The script file gets a backslash and a zero, which the script's own parser turns into a NUL
    // byte. The text then has 5 bytes, while strlen stops after the first 2.
    std::fputs("function cut() { return \"ab\\0cd\"; }\nfunction plain() { return \"abc\"; }\n", f);
    std::fclose(f);
  }
  ScriptModule module = api_parse_file(path.c_str(), error);
  ASSERT_NE(module, nullptr) << error;
  ASSERT_GT(api_exec_module(module, error), 0) << error;
  EngineContext ctx = api_get_context(module);
  ScriptValue cut = api_call_func(ctx, api_get_func(ctx, "cut"), 0, nullptr);
  EXPECT_EQ(api_get_string_length(cut), 5);
  EXPECT_EQ(std::strlen(api_get_string(ctx, cut)), 2u);
  ScriptValue plain = api_call_func(ctx, api_get_func(ctx, "plain"), 0, nullptr);
  EXPECT_EQ(api_get_string_length(plain), 3);
  // -1 means no string at all, which keeps it apart from an empty string's length of 0.
  EXPECT_EQ(api_get_string_length(api_create_integer(nullptr, 7)), -1);
  EXPECT_EQ(api_get_string_length(nullptr), -1);
  api_delete_module(module);
}

TEST(Api, NumbersIgnoreTheProcessLocale) {
  std::string dir = tempDir() + "/locale";
  // The locale is built into the test's own folder, so the machine need not have it installed;
  // without the tool or the locale's source the test is skipped. LOCPATH tells the C library where
  // to look.
  std::string make = "mkdir -p " + dir + " && localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no de_DE locale source to build a comma-decimal locale";
  setenv("LOCPATH", dir.c_str(), 1);
  if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "the de_DE locale does not load";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 2.5);
  EXPECT_STREQ(probe, "2,5");  // the process really uses a comma now
  ScriptRun r("OUT.a = string(2.5);\nOUT.b = format(\"%.2f|%g\", 1.25, 0.5);\nOUT.c = number(\"3.5\") * 2;\n"
              "OUT.d = 0.5 + 1;\nOUT.e = \"x\" + 1.75;\n");
  // The locale is put back before the checks, because a failing ASSERT leaves the function at once
  // and would leave the comma in force for the tests that follow.
  setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.get("a"), "2.5");
  // Formatting, reading and joining must all keep the point: number("3.5") * 2 gives 7.0, where a
  // reader stopping at the point would give 6.0.
  EXPECT_EQ(r.get("b"), "1.25|0.5");
  EXPECT_EQ(r.get("c"), "7.0");
  EXPECT_EQ(r.get("d"), "1.5");
  EXPECT_EQ(r.get("e"), "x1.75");
}

// Deep recursion stops with a message, on the main thread and on a thread
// with a small stack, as a web server's workers have.
void* recurseOnSmallStack(void* arg) {
  auto* message = static_cast<std::string*>(arg);
  // down has no end of its own, so the run can only finish by an error. The message is copied out
  // before the run's object goes.
  ScriptRun r("function down(n) { return down(n + 1) + 1; }\ndown(0);\n", "deep.kvs");
  *message = r.error;
  return nullptr;
}

// Runs body on a thread with a small stack (512 KB by default, as a web
// server's worker has); body leaves its error message in the string it is given.
std::string onSmallStack(void* (*body)(void*), size_t stackBytes = 512 * 1024) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stackBytes);
  pthread_t t;
  std::string message;
  // message lives in this frame and the thread writes to it, so the join has to come before the
  // return. A thread that could not be started leaves a text that no test expects.
  if (pthread_create(&t, &attr, body, &message) != 0) message = "thread not started";
  else pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
  return message;
}

TEST(Api, DeepRecursionIsAnError) {
  ScriptRun r("function down(n) { return down(n + 1) + 1; }\ndown(0);\n", "deep.kvs");
  EXPECT_EQ(r.ok, 0);
  EXPECT_NE(std::string(r.error).find("stack overflow"), std::string::npos) << r.error;
  std::string message = onSmallStack(recurseOnSmallStack);
  EXPECT_NE(message.find("stack overflow"), std::string::npos) << message;
}

// a + a + ... and a[0][0]... chains: fine up to the nesting limit, a parse
// error beyond it, and a clean "stack overflow" when run at the bottom of a
// deep recursion on a small stack.
std::string chain(const char* head, const char* link, int n) {
  std::string s = head;
  for (int i = 0; i < n; i++) s += link;
  return s;
}

void* recurseIntoChains(void* arg) {
  auto* message = static_cast<std::string*>(arg);
  // a is wrapped 990 times, so 990 index steps lead back to the innermost [1]. Both chains are
  // worked out before each deeper call, so at some depth one of them, or the call itself, meets a
  // stack that is nearly used up.
  ScriptRun r("var a = [1];\nfor (var i = 0; i < 990; i++) a = [a];\n"
              "function down(n) {\n  var x = " + chain("a", "[0]", 990) + ";\n  var y = " + chain("1", " + 1", 990) +
                  ";\n  return down(n + 1) + x + y;\n}\ndown(0);\n",
              "chains.kvs");
  *message = r.error;
  return nullptr;
}

TEST(Api, LongOperatorChains) {
  // 999 additions to 0 give 999, and a chain of 999 ors over zeros gives 0.
  ScriptRun ok("OUT.s = " + chain("0", " + 1", 999) + ";\nOUT.o = " + chain("0", " || 0", 999) + ";\n");
  ASSERT_EQ(ok.ok, 1) << ok.error;
  EXPECT_EQ(ok.get("s"), "999");
  EXPECT_EQ(ok.get("o"), "0");
  ScriptRun tooLong("var x = " + chain("1", " + 1", 100000) + ";\n", "long.kvs");
  // -1 shows that the long chain was refused while parsing and no run was started.
  EXPECT_EQ(tooLong.ok, -1);
  EXPECT_NE(std::string(tooLong.error).find("long.kvs:2:"), std::string::npos) << tooLong.error;
  EXPECT_NE(std::string(tooLong.error).find("too deeply nested"), std::string::npos) << tooLong.error;
  std::string message = onSmallStack(recurseIntoChains);
  EXPECT_NE(message.find("chains.kvs:"), std::string::npos) << message;
  EXPECT_NE(message.find("stack overflow"), std::string::npos) << message;
}

// The smallest stacks hosts give their threads (a web server's
// ThreadStackSize 65536, a foreign caller's thread): a short script runs,
// and deep recursion or a call with many arguments ends in a message.
void* shortScript(void* arg) {
  // f calls itself from 0 up to 20 and then formats 20 with three decimals, so the answer is "1
  // 20.000". It covers a print, a few nested calls and a format in one short run.
  ScriptRun r("OUT.x = 1;\nprint(1);\nfunction f(n) { return n < 20 ? f(n + 1) : format(\"%.3f\", n); }\nOUT.y = f(0);\n",
              "short.kvs");
  *static_cast<std::string*>(arg) = r.ok == 1 ? r.get("x") + " " + r.get("y") : std::string("failed: ") + r.error;
  return nullptr;
}

std::string manyArguments(int n) {
  std::string args = "1";
  for (int i = 1; i < n; i++) args += ", 1";
  return args;
}

void* manyArgumentsOnSmallStack(void* arg) {
  // Expected is 20000 for the array's length, 1 for the maximum, 1 from g, which returns its first
  // argument and ignores the rest, and 2 from tp_add, which adds the first two: 20004.
  ScriptRun r("function g(a) { return a; }\nOUT.n = length([" + manyArguments(20000) + "]) + max(" + manyArguments(20000) +
                  ") + g(" + manyArguments(20000) + ") + tp_add(" + manyArguments(20000) + ");\n",
              "args.kvs");
  *static_cast<std::string*>(arg) = r.ok == 1 ? r.get("n") : std::string("failed: ") + r.error;
  return nullptr;
}

void* largeFramesOnSmallStack(void* arg) {
  std::string body = "function r(n) {\n";
  // With 5000 variables in the function, each call needs a large frame, so the limit has to go by
  // the space a frame takes and not just by the number of calls.
  for (int i = 0; i < 5000; i++) body += "  var v" + std::to_string(i) + " = n;\n";
  ScriptRun r(body + "  return r(n + 1);\n}\nr(0);\n", "frames.kvs");
  *static_cast<std::string*>(arg) = r.error;
  return nullptr;
}

TEST(Api, SmallThreadStacks) {
  EXPECT_EQ(onSmallStack(shortScript, 64 * 1024), "1 20.000");
  EXPECT_EQ(onSmallStack(shortScript, 96 * 1024), "1 20.000");
  std::string deep = onSmallStack(recurseOnSmallStack, 64 * 1024);
  // The smallest stack must still have room left to build and report the error.
  EXPECT_NE(deep.find("stack overflow"), std::string::npos) << deep;
  EXPECT_EQ(onSmallStack(manyArgumentsOnSmallStack, 256 * 1024), "20004");
  std::string frames = onSmallStack(largeFramesOnSmallStack, 256 * 1024);
  EXPECT_NE(frames.find("stack overflow"), std::string::npos) << frames;
}

TEST(Api, CallsWithAMillionArguments) {
  std::string args = manyArguments(1000000);
  // max gives 1 and g adds its first two arguments to 2, which makes 3. A million values pass
  // through each call.
  ScriptRun r("function g(a, b) { return a + b; }\nOUT.n = max(" + args + ") + g(" + args + ");\n", "million.kvs");
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.get("n"), "3");
}

// Plug-in objects print alike ("<user TPA>"): as keys they would collide.
TEST(Api, ObjectsAreNoArrayKeys) {
  ScriptRun r("var a = {};\na[tp_new_a(1)] = 1;\na[tp_new_a(2)] = 2;\n", "keys.kvs");
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(std::string(r.error), tempDir() + "/keys.kvs:3: an array key must be a number or a string, not user");
  ScriptRun h("OUT.h = haskey({}, [1]);\n", "haskey.kvs");
  EXPECT_EQ(h.ok, 0);
  EXPECT_NE(std::string(h.error).find("not array"), std::string::npos) << h.error;
}

// An else-if chain is not nesting: thousands of branches parse and run, and
// a failing test names its own line.
TEST(Api, LongElseIfChains) {
  std::string body = "function pick(x) {\n  if (x == 0) return 0;\n";
  for (int i = 1; i < 5000; i++) body += "  else if (x == " + std::to_string(i) + ") return " + std::to_string(i) + ";\n";
  body += "  else if (x == \"x\" && x - 1) return -2;\n  else return -1;\n}\nOUT.a = pick(4321);\nOUT.b = pick(7000);\n";
  ScriptRun r(body, "chain.kvs");
  ASSERT_EQ(r.ok, 1) << r.error;
  // 4321 has to pass all the tests before it. 7000 matches none and is not equal to the text "x"
  // either, so it reaches the last else.
  EXPECT_EQ(r.get("a"), "4321");
  EXPECT_EQ(r.get("b"), "-1");
  ScriptRun bad(body + "pick(\"x\");\n", "chain2.kvs");
  EXPECT_EQ(bad.ok, 0);
  // The text "x" gets as far as the subtraction, which fails. The line named is that of the
  // branch, not the start of the chain or the line of the call.
  EXPECT_NE(std::string(bad.error).find("chain2.kvs:5003: bad operands for '-': string and integer"), std::string::npos) << bad.error;
}

// A long script path gives way to the message: its tail is kept, the
// message text never cut.
TEST(Api, LongPathsKeepTheMessage) {
  std::string dir = tempDir();
  for (int i = 0; i < 6; i++) {
    dir += "/a-rather-long-folder-name-for-a-script-" + std::to_string(i);
    mkdir(dir.c_str(), 0700);
  }
  std::string path = dir + "/run.kvs";
  std::ofstream(path) << "var x = 1;\nprint(undefined_name_here);\n";
  // Makes sure the path alone does not fit the buffer; otherwise the test would prove nothing
  // about shortening.
  ASSERT_GT(path.size(), size_t(KV_MESSAGE_SIZE));
  char msg[KV_MESSAGE_SIZE];
  ScriptModule m = api_parse_file(path.c_str(), msg);
  ASSERT_TRUE(m) << msg;
  EXPECT_EQ(api_exec_module(m, msg), 0);
  std::string e = msg;
  // Three dots stand for the part of the path left out. The file's name, the line and the whole
  // message must follow.
  EXPECT_EQ(e.substr(0, 3), "...") << e;
  EXPECT_NE(e.find("-5/run.kvs:2: undefined variable 'undefined_name_here'"), std::string::npos) << e;
  api_delete_module(m);
  std::ofstream(path) << "var x = ;\n";
  EXPECT_EQ(api_parse_file(path.c_str(), msg), nullptr);
  e = msg;
  // The same holds for parse errors, here at the ninth character of "var x = ;", and below for a
  // file that does not exist.
  EXPECT_NE(e.find("/run.kvs:1:9: expected an expression but found ';'"), std::string::npos) << e;
  EXPECT_EQ(api_parse_file((path + "-missing").c_str(), msg), nullptr);
  e = msg;
  EXPECT_NE(e.find("run.kvs-missing': No such file or directory"), std::string::npos) << e;
}

// Every module draws its own numbers (every web request, every process);
// srand(n) makes a run repeatable.
TEST(Api, RandomNumbersDifferPerModuleUnlessSeeded) {
  // r is drawn before the seed is set and s after it, so one run shows both behaviours. Two
  // numbers are joined into each text.
  const char* draw = "OUT.r = \"\" + random() + random();\nsrand(42);\nOUT.s = \"\" + random() + random();\n";
  ScriptRun a(draw, "rand_a.kvs"), b(draw, "rand_b.kvs");
  ASSERT_EQ(a.ok, 1) << a.error;
  ASSERT_EQ(b.ok, 1) << b.error;
  EXPECT_NE(a.get("r"), b.get("r"));
  EXPECT_EQ(a.get("s"), b.get("s"));
}

// A host's time limit ends scripts that would run for ever: loops, long
// counted loops, recursion through calls, sleeps; and calls from the host
// after the run.
TEST(Api, TimeLimitEndsRunawayScripts) {
  // The push case adds to the array it is walking, so the walk does not reach an end. In the last
  // case join puts 9 separators between 10 parts, 19 copies of 9999 characters: nearly 190,000,
  // nearly all spaces, are split in each turn.
  const char* runaway[] = {
      "while (1) {}\n",
      "for (var i = 0; i < 1e15; i++) {}\n",
      "function spin(n) { var k = 0; for (var j = 0; j < 10; j++) k += j; return n; }\nvar t = 0;\nfor (;;) t = spin(t);\n",
      "var a = [1, 2, 3];\nfor (x in a) push(a, x);\n",
      "sleep(1000);\n",
      // Few loop turns, each a long builtin call: the clock is read after
      // the call, not only every thousand turns.
      "var s = format(\"%9999d\", 1);\ns = join([s, s, s, s, s, s, s, s, s, s], s);\n"
      "for (var k = 0; k < 200; k++) split(s, \" \");\n",
  };
  for (const char* body : runaway) {
    std::string path = writeScript("limit.kvs", body);
    char msg[KV_MESSAGE_SIZE];
    ScriptModule m = api_parse_file(path.c_str(), msg);
    ASSERT_TRUE(m) << msg;
    // The limit is set between parsing and running and is given in seconds. Each script here must
    // be stopped from inside, or the test itself would hang.
    api_set_time_limit(api_get_context(m), 0.2);
    EXPECT_EQ(api_exec_module(m, msg), 0) << body;
    EXPECT_NE(std::string(msg).find("time limit exceeded"), std::string::npos) << body << msg;
    api_delete_module(m);
  }
  // A host's call after the run gets the limit afresh; without a limit the
  // same module runs to the end.
  std::string path = writeScript("limit2.kvs", "function count(n) { var s = 0; for (var i = 0; i < n; i++) s += 1; return s; }\n");
  char msg[KV_MESSAGE_SIZE];
  ScriptModule m = api_parse_file(path.c_str(), msg);
  ASSERT_TRUE(m) << msg;
  EngineContext ctx = api_get_context(m);
  ASSERT_EQ(api_exec_module(m, msg), 1) << msg;
  ScriptFunction count = api_get_func(ctx, "count");
  api_set_time_limit(ctx, 0.1);
  ScriptValue big = api_create_integer(ctx, int64_t(1) << 50);
  // 2^50 turns cannot be done in a tenth of a second, so the call ends with null.
  EXPECT_EQ(api_call_func(ctx, count, 1, &big), nullptr);
  ScriptValue small = api_create_integer(ctx, 1000);
  // The short call succeeds after the one that ran out of time: the time used up by one host call
  // is not held against the next.
  ScriptValue r = api_call_func(ctx, count, 1, &small);
  ASSERT_TRUE(r);
  EXPECT_EQ(api_get_integer(ctx, r), 1000);
  // 0 takes the limit away, so three million turns run to the end.
  api_set_time_limit(ctx, 0);
  ScriptValue some = api_create_integer(ctx, 3000000);
  r = api_call_func(ctx, count, 1, &some);
  ASSERT_TRUE(r);
  EXPECT_EQ(api_get_integer(ctx, r), 3000000);
  api_delete_module(m);
}

// A host confines scripts to a folder: the check sees the name before
// anything is opened and the file actually opened, so a link inside the
// folder that leads out of it is refused too.
struct Confinement {
  std::string root;
  std::vector<std::string> seen;
  // 0 allows the access and -1 refuses it. Each question is logged as the use and the path, so a
  // test can see later which files were asked about.
  static int check(void* data, const char* path, int use) {
    auto* self = static_cast<Confinement*>(data);
    self->seen.push_back(std::to_string(use) + ":" + path);
    std::string p = path;
    // The slash belongs to the comparison: without it a neighbour such as "confined2" would pass
    // as well. This is a plain comparison of texts, so a path like ROOT/../outside.txt would pass
    // as written; it is refused only if the engine also asks about the file it leads to.
    return p.compare(0, self->root.size() + 1, self->root + "/") == 0 ? 0 : -1;
  }
};

TEST(Api, PathCheckConfinesScriptsToAFolder) {
  std::string root = tempDir() + "/confined";
  mkdir(root.c_str(), 0700);
  std::string outside = tempDir() + "/outside.txt";
  std::ofstream(outside) << "secret";
  // A link left by an earlier run would make symlink fail, so it is removed first.
  unlink((root + "/link.txt").c_str());
  ASSERT_EQ(symlink(outside.c_str(), (root + "/link.txt").c_str()), 0);
  std::ofstream(root + "/inside.txt") << "open";
  Confinement conf{root, {}};
  // The check belongs to no context and applies to all modules until it is replaced. conf has to
  // outlive its use, and the check is taken off again before the test ends.
  api_set_path_check(Confinement::check, &conf);
  struct Case {
    const char* body;
    const char* want;  // empty: the run succeeds
  } cases[] = {
      {"OUT.r = readfile(ROOT + \"/inside.txt\");\nwritefile(ROOT + \"/new.txt\", \"x\");\n", ""},
      {"readfile(ROOT + \"/../outside.txt\");\n", "readfile: access to '"},
      {"readfile(ROOT + \"/link.txt\");\n", "readfile: access to '"},
      {"writefile(ROOT + \"/link.txt\", \"overwritten\");\n", "writefile: access to '"},
      {"writefile(\"/tmp/kv-confined-escape.txt\", \"x\");\n", "writefile: access to '/tmp/kv-confined-escape.txt' refused"},
  };
  for (const Case& k : cases) {
    std::string path = root + "/case.kvs";
    std::ofstream(path) << k.body;
    char msg[KV_MESSAGE_SIZE];
    ScriptModule m = api_parse_file(path.c_str(), msg);
    ASSERT_TRUE(m) << msg;
    EngineContext ctx = api_get_context(m);
    api_set_object(ctx, "ROOT", api_create_string(ctx, root.c_str()));
    ScriptValue out = api_create_array(ctx, 0);
    api_set_object(ctx, "OUT", out);
    int ok = api_exec_module(m, msg);
    // An empty want marks the one script that must succeed; it shows that files inside the folder
    // can still be read and written.
    if (!*k.want) {
      EXPECT_EQ(ok, 1) << msg;
      EXPECT_EQ(std::string(api_get_string(ctx, api_get_array_object(ctx, out, "r"))), "open");
    } else {
      EXPECT_EQ(ok, 0) << k.body;
      EXPECT_NE(std::string(msg).find(k.want), std::string::npos) << msg;
    }
    api_delete_module(m);
  }
  // A file opened for writing is often emptied on opening. The old text shows that the refusal
  // came before that.
  std::ifstream back(outside);
  std::string text((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "secret");  // the link's target was neither truncated nor written
  EXPECT_NE(access("/tmp/kv-confined-escape.txt", F_OK), 0);
  // The script file itself, and a plug-in beside it.
  char msg[KV_MESSAGE_SIZE];
  // The script file is opened under the same check, so a link leading outside is refused here as
  // well.
  EXPECT_EQ(api_parse_file((root + "/link.txt").c_str(), msg), nullptr);
  EXPECT_NE(std::string(msg).find("access to '"), std::string::npos) << msg;
  std::string plugDir = tempDir() + "/plugins";
  mkdir(plugDir.c_str(), 0700);
  std::ofstream(plugDir + "/kvtestplug.so") << "not a plug-in";
  std::ofstream(plugDir + "/plug.kvs") << "import kvtestplug;\n";
  // This check refuses only imports and lets the script be read. The file beside it is no real
  // library, so the message has to be the refusal and not a loader's complaint.
  api_set_path_check([](void*, const char*, int use) { return use == KV_PATH_IMPORT ? -1 : 0; }, nullptr);
  EXPECT_EQ(api_parse_file((plugDir + "/plug.kvs").c_str(), msg), nullptr);
  EXPECT_NE(std::string(msg).find("cannot load plug-in 'kvtestplug': access to '" + plugDir + "/kvtestplug.so' refused"),
            std::string::npos)
      << msg;
  unlink((plugDir + "/kvtestplug.so").c_str());
  api_set_path_check(nullptr, nullptr);
  // Without a check the same link reads through.
  ScriptRun free("OUT.r = readfile(\"" + root + "/link.txt\");\n", "free.kvs");
  ASSERT_EQ(free.ok, 1) << free.error;
  EXPECT_EQ(free.get("r"), "secret");
  bool sawOpened = false;
  // The log holds the full path of the link's target, so the check was asked about the file behind
  // the link and not only about the name the script gave.
  for (const std::string& s : conf.seen) sawOpened |= s == "1:" + outside;
  EXPECT_TRUE(sawOpened);
}

// A check that reads only the names it is given (as most do) must still
// keep writefile from making a file outside: a link inside the folder, to a
// file not there yet or to a folder outside, is refused before anything is
// created, and a FIFO reached through a link is refused without blocking.
TEST(Api, PathCheckMakesNoFileOutside) {
  std::string root = tempDir() + "/fenced";
  std::string away = tempDir() + "/away";
  mkdir(root.c_str(), 0700);
  mkdir(away.c_str(), 0700);
  // The link's target does not exist yet, so opening it for writing would create a file outside
  // the folder.
  ASSERT_EQ(symlink((away + "/made.txt").c_str(), (root + "/dangling.txt").c_str()), 0);
  ASSERT_EQ(symlink(away.c_str(), (root + "/awaydir").c_str()), 0);
  // Opening a FIFO for reading normally waits for a writer, and there is none here: an engine that
  // opened it that way would hang this test.
  ASSERT_EQ(mkfifo((away + "/pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink((away + "/pipe").c_str(), (root + "/pipe").c_str()), 0);
  Confinement conf{root, {}};
  api_set_path_check(Confinement::check, &conf);
  // Writing and appending through the dangling link, making a file in a linked folder, and reading
  // the FIFO. Each name starts with the allowed folder, so the name alone gives no reason to
  // refuse it.
  const char* bodies[] = {
      "writefile(ROOT + \"/dangling.txt\", \"x\");\n",
      "writefile(ROOT + \"/dangling.txt\", \"x\", 1);\n",
      "writefile(ROOT + \"/awaydir/made2.txt\", \"x\");\n",
      "readfile(ROOT + \"/pipe\");\n",
  };
  for (const char* body : bodies) {
    std::string path = root + "/case.kvs";
    std::ofstream(path) << body;
    char msg[KV_MESSAGE_SIZE];
    ScriptModule m = api_parse_file(path.c_str(), msg);
    ASSERT_TRUE(m) << msg;
    EngineContext ctx = api_get_context(m);
    api_set_object(ctx, "ROOT", api_create_string(ctx, root.c_str()));
    EXPECT_EQ(api_exec_module(m, msg), 0) << body;
    // The message names the path the script used, inside the folder.
    EXPECT_NE(std::string(msg).find("access to '" + root), std::string::npos) << msg;
    api_delete_module(m);
  }
  api_set_path_check(nullptr, nullptr);
  // access gives 0 only for a file that exists, so neither file was created, not even an empty
  // one.
  EXPECT_NE(access((away + "/made.txt").c_str(), F_OK), 0);
  EXPECT_NE(access((away + "/made2.txt").c_str(), F_OK), 0);
  // Inside the folder, new files are still made, through a link too.
  ASSERT_EQ(symlink((root + "/target.txt").c_str(), (root + "/inlink.txt").c_str()), 0);
  api_set_path_check(Confinement::check, &conf);
  std::string path = root + "/inside.kvs";
  // The third argument 1 appends, so fresh.txt ends up with "ab". inlink.txt points to a file that
  // is not there yet but would lie inside the folder, so writing through it must create the
  // target.
  std::ofstream(path) << "writefile(ROOT + \"/fresh.txt\", \"a\");\nwritefile(ROOT + \"/fresh.txt\", \"b\", 1);\n"
                         "writefile(ROOT + \"/inlink.txt\", \"c\");\n";
  char msg[KV_MESSAGE_SIZE];
  ScriptModule m = api_parse_file(path.c_str(), msg);
  ASSERT_TRUE(m) << msg;
  api_set_object(api_get_context(m), "ROOT", api_create_string(api_get_context(m), root.c_str()));
  EXPECT_EQ(api_exec_module(m, msg), 1) << msg;
  api_delete_module(m);
  api_set_path_check(nullptr, nullptr);
  std::ifstream fresh(root + "/fresh.txt"), target(root + "/target.txt");
  std::string a((std::istreambuf_iterator<char>(fresh)), std::istreambuf_iterator<char>());
  std::string b((std::istreambuf_iterator<char>(target)), std::istreambuf_iterator<char>());
  EXPECT_EQ(a, "ab");
  EXPECT_EQ(b, "c");
}

// A plug-in beside the script that is a link to a library outside the
// folder is vetted as the file it leads to, as script files are.
TEST(Api, PathCheckVetsTheImportedLibraryItself) {
  Dl_info info;
  // Finds the file the engine was loaded from; the test plug-in is taken from the same folder,
  // wherever the build put it.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&api_parse_file), &info), 0);
  std::string libDir = info.dli_fname;
  libDir = libDir.substr(0, libDir.find_last_of('/'));
  std::string root = tempDir() + "/plugfence";
  mkdir(root.c_str(), 0700);
  ASSERT_EQ(symlink((libDir + "/kvtestplug.so").c_str(), (root + "/linkplug.so").c_str()), 0);
  std::ofstream(root + "/uses.kvs") << "import linkplug;\n";
  Confinement conf{root, {}};
  api_set_path_check(Confinement::check, &conf);
  char msg[KV_MESSAGE_SIZE];
  ScriptModule m = api_parse_file((root + "/uses.kvs").c_str(), msg);
  // Taken off before the checks, since a failing one may leave the function while the engine still
  // holds a pointer to conf, which ends with this frame.
  api_set_path_check(nullptr, nullptr);
  EXPECT_EQ(m, nullptr);
  if (m) api_delete_module(m);
  EXPECT_NE(std::string(msg).find("cannot load plug-in 'linkplug': access to '" + root + "/linkplug.so' refused"),
            std::string::npos)
      << msg;
  bool sawTarget = false;
  // The refusal names the link, but the log must also show the library behind it.
  for (const std::string& seen : conf.seen) sawTarget |= seen.find("kvtestplug.so") != std::string::npos;
  EXPECT_TRUE(sawTarget);
}

// Arrays against a plain ordered map: keys in every order and kind (lists
// filled backwards, sparse, negative, beyond 2^62, numeric and other texts),
// replaced, pushed after; the script lists every key and value in order.
TEST(Api, ArraysMatchAnOrderedMapReference) {
  for (unsigned seed = 1; seed <= 3; seed++) {
    // Fixed seeds make every run build the same scripts, so a failure can be repeated from the
    // seed it prints.
    std::mt19937 rng(seed);
    std::vector<std::pair<std::string, int>> order;
    std::unordered_map<std::string, size_t> where;
    // The model of a script array: a key already there gets the new value and keeps its place, and
    // a new key goes to the end. where maps each key to its position in order.
    auto store = [&](const std::string& key, int value) {
      auto it = where.find(key);
      if (it != where.end()) order[it->second].second = value;
      else {
        where.emplace(key, order.size());
        order.emplace_back(key, value);
      }
    };
    std::string body = "var a = [];\n";
    int n = 2000;
    for (int op = 0; op < 12000; op++) {
      std::string key, text;
      switch (rng() % 8) {
        // The numbers run down from 1999 to 0 and start over, so keys arrive from the top and many
        // are stored again later.
        case 0: key = std::to_string(n - 1 - op % n); text = key; break;               // backwards
        case 1: key = std::to_string(int64_t(rng() % 500) * 1000); text = key; break;  // sparse
        case 2: key = std::to_string(-int64_t(rng() % 50)); text = key; break;
        case 3: key = std::to_string((int64_t(1) << 62) + rng() % 5); text = key; break;
        case 4: key = "name" + std::to_string(rng() % 300); text = "\"" + key + "\""; break;
        // A leading zero makes a different key: "07" must not be taken for 7.
        case 5: key = "0" + std::to_string(rng() % 20); text = "\"" + key + "\""; break;   // not a number
        // A text that is a plain number must reach the same element as the number itself. The
        // model keeps keys as text, so a["12"] and a[12] are one entry there too.
        case 6: key = std::to_string(rng() % 3000); text = "\"" + key + "\""; break;        // a number as text
        default: {
          // A push takes the element count as its key and steps over keys in use: with 3 elements
          // of which one has key 3, it takes 4. The continue skips the plain store below, because
          // the push has already been recorded.
          int64_t next = int64_t(order.size());
          while (where.count(std::to_string(next))) next++;
          store(std::to_string(next), op);
          body += "push(a, " + std::to_string(op) + ");\n";
          continue;
        }
      }
      store(key, op);
      body += "a[" + text + "] = " + std::to_string(op) + ";\n";
    }
    // The first loop checks order and contents. The second looks each key up again, so an element
    // that can be listed but not found lowers the count.
    body += "var parts = [];\nfor (k, v in a) push(parts, k + \"=\" + v);\nOUT.all = join(parts, \";\");\n"
            "var found = 0;\nfor (k, v in a) if (a[k] == v) found++;\nOUT.found = found;\n";
    std::string want;
    for (auto& [k, v] : order) want += (want.empty() ? "" : ";") + k + "=" + std::to_string(v);
    ScriptRun r(body, "arrays.kvs");
    ASSERT_EQ(r.ok, 1) << r.error;
    EXPECT_EQ(r.get("found"), std::to_string(order.size()));
    std::string got = r.get("all");
    EXPECT_EQ(got.size(), want.size());
    // Compared as a plain truth value, which keeps two very long texts out of the failure message.
    EXPECT_TRUE(got == want) << "seed " << seed;
  }
}

TEST(Api, ModulesRunConcurrentlyOnManyThreads) {
  std::string path = writeScript("threads.kvs",
                                 "import kvtestplug;\nvar s = 0;\nfor (var i = 0; i < 200; i++) s = tp_add(s, i);\n"
                                 "var a = tp_new_a(ID);\nOUT.r = a.name() + \"/\" + s;\n");
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so no lock is needed. The numbers are read only after
  // all threads have been joined.
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 500; k++) {
        char error[KV_MESSAGE_SIZE] = "";
        ScriptModule m = api_parse_file(path.c_str(), error);
        if (!m) { failures[size_t(t)]++; continue; }
        EngineContext ctx = api_get_context(m);
        ScriptValue out = api_create_array(ctx, 1);
        api_set_object(ctx, "OUT", out);
        // k stays below 500, so t * 1000 + k is different for each of the 4000 modules. A result
        // that ended up in another thread's module would carry the wrong number.
        api_set_object(ctx, "ID", api_create_integer(nullptr, t * 1000 + k));
        if (api_exec_module(m, error) != 1) failures[size_t(t)]++;
        else {
          // The loop adds 0 to 199, which is 19900, through 200 calls into the plug-in.
          std::string want = "A:" + std::to_string(t * 1000 + k) + "/19900";
          if (want != api_get_string(ctx, api_get_array_object(ctx, out, "r"))) failures[size_t(t)]++;
        }
        api_delete_module(m);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; t++) EXPECT_EQ(failures[size_t(t)], 0) << "thread " << t;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // This first call loads the plug-in before any test runs. The counters look up their functions
  // through its handle, so without it no test is started and the program returns 1.
  if (!plugin().handle) {
    std::fprintf(stderr, "cannot load the test plug-in: %s\n", dlerror());
    return 1;
  }
  return RUN_ALL_TESTS();
}
