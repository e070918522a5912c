// A host's time and memory limits hold whatever a script's loop turns cost.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "kvlib.h"

namespace {

std::string writeScript(const std::string& name, const std::string& text) {
  static std::string dir = [] {
    char tmpl[] = "/tmp/kvlib-limits-XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  std::string path = dir + "/" + name;
  std::ofstream(path) << text;
  return path;
}

struct LimitedRun {
  ScriptModule module = nullptr;
  EngineContext ctx = nullptr;
  ScriptValue out = nullptr;
  char error[KV_MESSAGE_SIZE] = "";
  int ok = -1;
  LimitedRun(const std::string& body, double seconds, int64_t bytes, const std::string& name = "limits.kvs") {
    std::string path = writeScript(name, body);
    module = api_parse_file(path.c_str(), error);
    if (!module) return;
    ctx = api_get_context(module);
    out = api_create_array(ctx, 0);
    api_set_object(ctx, "OUT", out);
    api_set_time_limit(ctx, seconds);
    api_set_memory_limit(ctx, bytes);
    ok = api_exec_module(module, error);
  }
  ~LimitedRun() {
    if (module) api_delete_module(module);
  }
  int64_t get(const char* key) {
    ScriptValue v = api_get_array_object(ctx, out, key);
    return v ? api_get_integer(ctx, v) : -1;
  }
};

// A loop of slow turns, counted in OUT.turns, that the time limit ended
// within a few hundred of them.
void expectFewTurnsBeforeTheTimeLimit(LimitedRun& r) {
  EXPECT_EQ(r.ok, 0);
  EXPECT_NE(std::string(r.error).find("time limit exceeded"), std::string::npos) << r.error;
  EXPECT_GE(r.get("turns"), 0) << r.error;
  EXPECT_LT(r.get("turns"), 500);  // the clock was read every 1,024 loop turns
}

// Each turn builds a 16 MB string (milliseconds); the clock used to be read
// every 1,024 turns only, so a loop of slow turns ran far past the limit.
TEST(Limits, SlowTurnsEndAtTheTimeLimit) {
  LimitedRun r("OUT.turns = 0;\nvar s = \"x\";\nwhile (length(s) < 8000000) s = s + s;\n"
               "while (1) { var t = s + s; OUT.turns += 1; }\n",
               0.5, 0);
  expectFewTurnsBeforeTheTimeLimit(r);
}

// Each turn compares two equal 64 MB texts: work that makes nothing, but
// counts towards the clock's next reading all the same.
TEST(Limits, TurnsComparingLongTextsEndAtTheTimeLimit) {
  LimitedRun r("OUT.turns = 0;\nvar s = \"x\";\nwhile (length(s) < 60000000) s = s + s;\nvar t = s + \"\";\n"
               "while (1) { if (s == t && !(s < t)) OUT.turns += 1; }\n",
               1.0, 0);
  expectFewTurnsBeforeTheTimeLimit(r);
}

// A string that doubles every turn meets the time limit, not the end of
// the machine's memory.
TEST(Limits, DoublingStringEndsAtTheTimeLimitOrTheMemoryLimit) {
  LimitedRun t("var s = \"x\";\nwhile (1) s = s + s;\n", 0.3, 0);
  EXPECT_EQ(t.ok, 0);
  std::string msg = t.error;
  EXPECT_TRUE(msg.find("time limit exceeded") != std::string::npos ||
              msg.find("out of memory") != std::string::npos) << msg;
  LimitedRun m("var s = \"x\";\nwhile (1) s = s + s;\n", 0, 64 << 20);
  EXPECT_EQ(m.ok, 0);
  EXPECT_NE(std::string(m.error).find("limits.kvs:2: memory limit exceeded"), std::string::npos) << m.error;
}

// A search whose every position matches almost the whole part: 50 KB in
// 5 MB took 4 s when each position was compared afresh (three such searches
// here); a linear search takes milliseconds, well within a generous limit.
TEST(Limits, LongSearchesTakeLinearTime) {
  LimitedRun r("var a = \"aaaaaaaaaa\";\nwhile (length(a) < 5000000) a = a + a;\n"
        "var p = substr(a, 0, 49999) + \"b\";\n"
        "OUT.find = find(a, p);\nOUT.split = length(split(a, p));\n"
        "OUT.found = find(a + p, p);\n",
        10.0, 0);
  ASSERT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.get("find"), -1);
  EXPECT_EQ(r.get("split"), 1);
  EXPECT_EQ(r.get("found"), 5242880);  // 10 * 2^19, the length of a
}

// Memory that the run builds and keeps is bounded: arrays, strings and
// buffers each meet the limit; the globals are left as the run found them.
TEST(Limits, MemoryLimitEndsTheRunAndFreesWhatItBuilt) {
  const char* growing[] = {
      "var a = [];\nwhile (1) push(a, \"value number \" + length(a));\n",
      "var a = {};\nfor (var i = 0; ; i++) a[\"key\" + i] = i;\n",
      "var a = [];\nwhile (1) push(a, buffer(\"double\", 100000));\n",
      "var s = \"\";\nwhile (1) s += \"0123456789\";\n",
      "var a = [];\nwhile (1) push(a, [1, 2, 3]);\n",
  };
  for (const char* body : growing) {
    std::string path = writeScript("grow.kvs", std::string("function size() { return length(kept); }\n") +
                                                  "kept = [];\n" + body);
    char msg[KV_MESSAGE_SIZE];
    ScriptModule m = api_parse_file(path.c_str(), msg);
    ASSERT_TRUE(m) << msg;
    EngineContext ctx = api_get_context(m);
    ScriptValue kept = api_create_array(ctx, 0);
    api_set_array_object(ctx, kept, "x", api_create_integer(ctx, 1));
    api_set_object(ctx, "kept", kept);
    api_set_memory_limit(ctx, 32 << 20);
    EXPECT_EQ(api_exec_module(m, msg), 0) << body;
    EXPECT_NE(std::string(msg).find("memory limit exceeded"), std::string::npos) << body << msg;
    ScriptValue n = api_call_func(ctx, api_get_func(ctx, "size"), 0, nullptr);
    ASSERT_TRUE(n) << body;
    EXPECT_EQ(api_get_integer(ctx, n), 1) << body;  // the host's array, not the run's
    api_delete_module(m);
  }
  // Under the limit the same kinds of work run to the end, again and again:
  // what each run replaces goes back to the count.
  LimitedRun ok("var a = [];\nfor (var i = 0; i < 10000; i++) push(a, \"value \" + i);\nvar b = buffer(\"double\", 100000);\n"
         "OUT.n = length(a);\n",
         0, 32 << 20);
  EXPECT_EQ(ok.ok, 1) << ok.error;
  EXPECT_EQ(ok.get("n"), 10000);
  for (int i = 0; i < 3; i++) EXPECT_EQ(api_exec_module(ok.module, ok.error), 1) << ok.error;
}

}  // namespace
