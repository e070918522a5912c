// The memory limit as a host sees it: a module's values are counted across
// its runs and calls, a run or call that fails on the limit leaves the
// module holding what it held before, builtins refuse before they build
// past it, and a plug-in calling back for ever holds one call's values.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kvlib.h"
#include "script_files.h"

namespace {

using kvtest::tempDir;
using kvtest::writeScript;

// A parsed module under a memory limit, run and called as a host does.
struct Limited {
  ScriptModule module = nullptr;
  EngineContext ctx = nullptr;
  char error[KV_MESSAGE_SIZE] = "";
  Limited(const std::string& body, int64_t bytes, const std::string& name = "memory.kvs") {
    std::string path = writeScript(name, "import kvtestplug;\n" + body);
    module = api_parse_file(path.c_str(), error);
    if (!module) return;
    ctx = api_get_context(module);
    api_set_memory_limit(ctx, bytes);
  }
  ~Limited() {
    if (module) api_delete_module(module);
  }
  int run() { return api_exec_module(module, error); }
  // The text a script function returns, or "<failed>".
  std::string call(const char* function) {
    ScriptValue r = api_call_func(ctx, api_get_func(ctx, function), 0, nullptr);
    return r ? api_get_string(ctx, r) : "<failed>";
  }
  bool failedOnMemory() const { return std::strstr(error, "memory limit exceeded") != nullptr; }
};

// Eight runs, each keeping 1.5 MB more, under a 2 MB limit: the first
// holds 1.5 MB; the second would hold 3 MB and fails, and so does every one
// after it, whether it keeps its value in an array the host made or in one
// a run made. The count once started afresh with each run, and all eight
// ran, leaving 12 MB held.
TEST(MemoryLimit, WhatEarlierRunsKeepCountsInTheNext) {
  const char* bodies[] = {
      "push(kept, buffer(\"byte\", 1500000));\n",
      "if (type(made) != \"array\") made = [];\npush(made, buffer(\"byte\", 1500000));\nkept = made;\n",
  };
  for (const char* body : bodies) {
    Limited m(std::string(body) + "function kept_length() { return string(length(kept)); }\n", 2000000);
    ASSERT_TRUE(m.module) << m.error;
    api_set_object(m.ctx, "kept", api_create_array(m.ctx, 0));
    api_set_object(m.ctx, "made", nullptr);
    EXPECT_EQ(m.run(), 1) << m.error;
    for (int i = 1; i < 8; i++) {
      EXPECT_EQ(m.run(), 0) << body << "run " << i;
      EXPECT_TRUE(m.failedOnMemory()) << m.error;
      EXPECT_EQ(m.call("kept_length"), "1") << body << "run " << i;
    }
  }
}

// What a run frees, at any time, goes back to the count: runs that each
// replace what the last one kept, and a host that drops what a run made
// between runs, never fail under a limit each run alone fits well within.
TEST(MemoryLimit, WhatIsFreedGoesBackToTheCount) {
  Limited m("kept = buffer(\"double\", 100000);\nvar s = \"\";\n"
            "for (var i = 0; i < 2000; i++) s += \"0123456789\";\nlast = [s + \"?\", s + \"!\"];\ns = \"\";\n"
            "function lastOne() { return last; }\n",
            3000000);
  ASSERT_TRUE(m.module) << m.error;
  for (int i = 0; i < 300; i++) {
    ASSERT_EQ(m.run(), 1) << "run " << i << ": " << m.error;
    if (i % 3 == 1) {  // the host lets go of the run's values outside any run
      api_set_object(m.ctx, "kept", nullptr);
      api_set_object(m.ctx, "last", api_create_integer(m.ctx, i));
    } else if (i % 3 == 2) {  // or replaces them in the run's array
      ScriptValue last = api_call_func(m.ctx, api_get_func(m.ctx, "lastOne"), 0, nullptr);
      ASSERT_EQ(api_get_array_size(last), 2);
      api_set_array_object2(m.ctx, last, 0, api_create_integer(m.ctx, i));
      api_set_array_object(m.ctx, last, "1", api_create_integer(m.ctx, i));
    }
  }
}

// The script's picture of its globals: the length, keys and values of G,
// of the array G.inner and of the array G.byName, and the text in T.
const char* const kDescribe =
    "function describe() {\n"
    "  var d = length(G) + \"|\" + join(keys(G), \",\") + \"|\" + length(G.inner) + \"|\" + join(G.inner, \",\");\n"
    "  d += \"|\" + join(keys(G.byName), \",\") + \"|\" + join(G.byName, \",\") + \"|\" + T;\n"
    "  for (var i = 0; i < 40; i++) d += \"|\" + G.byName[\"k\" + i];\n"
    "  return d + \"|\" + G.byName[7] + \"|\" + G.byName[\"7\"] + \"|\" + G.inner[2];\n"
    "}\n";

// Runs and calls that fail on the limit after changing arrays made before
// them (elements replaced, elements and keys added, in arrays reached
// through other arrays) leave every one as it was, however often they
// fail, and give the memory back: a run that needs most of the limit runs
// after them. Once, the arrays kept what the failed runs had added (0,
// 48,566, 96,961... strings in a pushed array), and a call from the host
// kept even its globals.
TEST(MemoryLimit, FailedRunsAndCallsLeaveArraysAsTheyFoundThem) {
  const char* attacks[] = {
      // push into an array every run before it kept
      "while (1) push(G.inner, \"value number \" + length(G.inner));\n",
      // replace the elements it had, again and again, then grow
      "for (var i = 0; ; i++) { G.inner[i % 3] = \"replaced \" + i; G.byName[\"k\" + (i % 40)] = [i]; "
      "if (i > 1000) push(G, \"grown \" + i); }\n",
      // add text keys and integer keys far apart, then replace the array
      "for (var i = 0; ; i++) { G.byName[\"new\" + i] = i; G.byName[i * 1000 + 17] = i; G[\"x\" + i] = G; }\n",
      // a new global array made and replaced, and the old one emptied out by replacement
      "T = \"changed\"; G = [1, 2, 3]; while (1) push(G, \"more \" + length(G));\n",
  };
  std::string setUp =
      "function setup() {\n"
      "  G = {\"inner\": [\"a\", \"b\", \"c\"], \"byName\": {}};\n"
      "  for (var i = 0; i < 40; i++) G.byName[\"k\" + i] = i * i;\n"
      "  G.byName[7] = \"seven\";\n"
      "  T = \"text\";\n"
      "  return \"\";\n"
      "}\n"
      "function big() { var b = buffer(\"byte\", 3000000); return \"big \" + length(b); }\n";
  for (const char* attack : attacks) {
    std::string body = setUp + kDescribe + "function attack() {\n" + attack + "}\n" +
                       "if (RUN == \"attack\") attack();\n";
    Limited m(body, 4 << 20);
    ASSERT_TRUE(m.module) << m.error;
    api_set_object(m.ctx, "RUN", api_create_string(m.ctx, "setup"));
    ASSERT_EQ(m.run(), 1) << m.error;
    ASSERT_EQ(m.call("setup"), "");
    const std::string before = m.call("describe");
    ASSERT_NE(before.find("|seven|seven|c"), std::string::npos) << before;
    for (int i = 0; i < 4; i++) {
      api_set_object(m.ctx, "RUN", api_create_string(m.ctx, "attack"));
      EXPECT_EQ(m.run(), 0) << attack;
      EXPECT_TRUE(m.failedOnMemory()) << m.error;
      EXPECT_EQ(m.call("describe"), before) << attack << " after failed run " << i;
      EXPECT_EQ(m.call("attack"), "<failed>");
      EXPECT_EQ(m.call("describe"), before) << attack << " after failed call " << i;
    }
    EXPECT_EQ(m.call("big"), "big 3000000") << attack;
  }
}

// Another module that a run starts through a plug-in changes the run's
// array in between (its own run, under no limit, logs nothing): the run
// failing afterwards puts back the value the array had before the run, not
// the one the other module left.
TEST(MemoryLimit, AFailedRunPutsBackWhatAnotherModuleChangedInBetween) {
  std::string other = writeScript("other.kvs", "X[0] = \"from the other module\";\npush(X, \"pushed there\");\n");
  Limited m("if (RUN == \"attack\") {\n"
            "  G[0] = \"first change\";\n"
            "  tp_exec_with(OTHER, G);\n"
            "  G[0] = \"after the other module\";\n"
            "  while (1) push(G, \"value number \" + length(G));\n"
            "} else G = [\"a\", \"b\", \"c\"];\n"
            "function describe() { return join(G, \",\"); }\n",
            2 << 20);
  ASSERT_TRUE(m.module) << m.error;
  api_set_object(m.ctx, "OTHER", api_create_string(m.ctx, other.c_str()));
  api_set_object(m.ctx, "RUN", api_create_string(m.ctx, "setup"));
  ASSERT_EQ(m.run(), 1) << m.error;
  api_set_object(m.ctx, "RUN", api_create_string(m.ctx, "attack"));
  EXPECT_EQ(m.run(), 0);
  EXPECT_TRUE(m.failedOnMemory()) << m.error;
  EXPECT_EQ(m.call("describe"), "a,b,c");
}

// A call from the host that fails on the limit puts the globals it set
// back: three calls of fill() once left G with 16,385, 32,769 and 48,626
// elements.
TEST(MemoryLimit, FailedHostCallPutsGlobalsBack) {
  Limited m("G = [1, 2, 3];\n"
            "function fill() { G = []; while (1) push(G, \"entry \" + length(G)); }\n"
            "function size() { return string(length(G)); }\n",
            1 << 20);
  ASSERT_TRUE(m.module) << m.error;
  ASSERT_EQ(m.run(), 1) << m.error;
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(m.call("fill"), "<failed>");
    EXPECT_EQ(m.call("size"), "3") << "after call " << i;
  }
}

// Builtins that build a long text or array from small inputs refuse at the
// limit before they build it. Each case runs in a child process whose
// address space leaves room for 300 MB more than it started with: a
// builtin that built its 400 MB first and charged it afterwards ran out of
// memory ("out of memory") instead.
struct BuiltinCase {
  const char* name;
  const char* body;
};

std::string runBounded(const std::string& body) {
  int fds[2];
  if (pipe(fds) != 0) return "<no pipe>";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    long pages = 0;
    {
      std::ifstream statm("/proc/self/statm");
      statm >> pages;
    }
    rlimit lim;
    lim.rlim_cur = lim.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(300) << 20);
    setrlimit(RLIMIT_AS, &lim);
    Limited m(body, 4 << 20, "builtin.kvs");
    std::string result = !m.module ? std::string("parse: ") + m.error : m.run() ? "ran" : m.error;
    if (write(fds[1], result.data(), result.size()) < 0) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  std::string got;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) got += " <child died>";
  return got;
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // their shadow memory needs the address space
TEST(MemoryLimit, BuiltinsRefuseBeforeTheyBuildPastTheLimit) {
  // 400 references to one 1 MB string: 400 MB of text from 2 MB of values.
  const std::string prelude =
      "var s = \"x\";\nwhile (length(s) < 1000000) s = s + s;\n"
      "var a = [];\nfor (var i = 0; i < 400; i++) push(a, s);\n";
  std::string sparse = tempDir() + "/sparse.bin";
  {
    int fd = open(sparse.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(400) << 20), 0);  // 400 MB of holes: nothing on disk
    close(fd);
  }
  const BuiltinCase cases[] = {
      {"join", "var t = join(a, \",\");"},
      {"string", "var t = string(a);"},
      {"format %s", "var t = format(\"%s\", a);"},
      {"printf", "printf(\"%s\\n\", a);"},
      {"print", "print(a);"},
      {"write", "write(a, a);"},
      {"text plus array", "var t = \"list: \" + a;"},
      {"array plus text", "var t = a + \".\";"},
      {"text += array", "var t = \"list: \"; t += a;"},
      {"writefile", "writefile(\"/dev/null\", a);"},
      {"error", "error(a);"},
      {"readfile", nullptr},
  };
  for (const BuiltinCase& c : cases) {
    std::string body = c.body ? prelude + c.body + "\n" : "var t = readfile(\"" + sparse + "\");\n";
    std::string got = runBounded(body);
    EXPECT_NE(got.find("memory limit exceeded"), std::string::npos) << c.name << ": " << got;
  }
  unlink(sparse.c_str());
}
#endif

// The same builtins under the limit give the whole text.
TEST(MemoryLimit, BuiltinsUnderTheLimitGiveTheWholeText) {
  Limited m("var a = [];\nfor (var i = 0; i < 20000; i++) push(a, i);\n"
            "OUT = [length(join(a, \",\")), length(string(a)), length(format(\"%s|%5d\", a, 7)), "
            "length(\"<\" + a), length(readfile(PATH))];\n"
            "function result() { return join(OUT, \" \"); }\n",
            4 << 20);
  ASSERT_TRUE(m.module) << m.error;
  std::string path = tempDir() + "/text.txt";
  std::ofstream(path) << std::string(100000, 'z');
  api_set_object(m.ctx, "PATH", api_create_string(m.ctx, path.c_str()));
  ASSERT_EQ(m.run(), 1) << m.error;
  // 0..19999 joined: 10 + 90*2 + 900*3 + 9000*4 + 10000*5 digits, 19999 commas.
  const int digits = 10 + 180 + 2700 + 36000 + 50000;
  std::ostringstream want;
  want << digits + 19999 << " " << digits + 2 * 19999 + 2 << " " << digits + 2 * 19999 + 2 + 6 << " "
       << digits + 2 * 19999 + 3 << " " << 100000;
  EXPECT_EQ(m.call("result"), want.str());
}

// A plug-in calling back for ever, its callback keeping nothing, holds one
// call's values: 200,000 calls, each with a text made for it, under 2 MB.
// The values once stayed until the plug-in's method returned, and the run
// failed on the memory limit after some tens of thousands of calls.
TEST(MemoryLimit, CallbacksThatKeepNothingNeverMeetTheLimit) {
  Limited m("var seen = 0;\nfunction step(what, i, x) { seen += 1; return what + \" \" + i; }\n"
            "OUT = tp_call_progress(\"step\", 200000);\nfunction result() { return OUT + \" \" + seen; }\n",
            2 << 20);
  ASSERT_TRUE(m.module) << m.error;
  ASSERT_EQ(m.run(), 1) << m.error;
  EXPECT_EQ(m.call("result"), "200000 kept training 199999 200000");
}

// A plug-in that makes a text once and passes it to every callback, with
// an integer made for each, has the script see that text every time, with
// no limit and under a 2 MB one through 100,000 calls. The text's handle
// was once taken back after the first call and its slot given to the next
// integer: the script saw "integer 101 101", "integer 102 102".
TEST(MemoryLimit, AHandlePassedToEveryCallbackKeepsItsValue) {
  for (int64_t limit : {int64_t(0), int64_t(2) << 20}) {
    Limited m("var seen = [];\nvar calls = 0;\n"
              "function report(what, n) {\n"
              "  calls += 1;\n"
              "  if (length(seen) < 3 || n == 100099) push(seen, type(what) + \" \" + what + \" \" + n);\n"
              "}\n"
              "var kept = tp_call_named(\"report\", 100000);\n"
              "function result() { return join(seen, \"|\") + \"|\" + calls + \" \" + kept; }\n",
              limit);
    ASSERT_TRUE(m.module) << m.error;
    ASSERT_EQ(m.run(), 1) << "limit " << limit << ": " << m.error;
    EXPECT_EQ(m.call("result"),
              "string progress 100|string progress 101|string progress 102|string progress 100099|100000 progress")
        << "limit " << limit;
  }
}

// A handle a plug-in keeps past the callback that took it back, passed
// again or read, fails the run with a message that says so, also after its
// slot has been used more often than a generation counts; it once read as
// the value made next in its slot ("got 3", "got 139999").
TEST(MemoryLimit, AHandleKeptPastItsCallbackIsRefused) {
  for (const char* what : {"arg", "result", "many"}) {
    Limited m("function echo(x) { return \"got \" + x; }\nOUT = tp_keep_too_long(\"echo\", WHAT);\n"
              "function result() { return OUT; }\n",
              0);
    ASSERT_TRUE(m.module) << m.error;
    api_set_object(m.ctx, "WHAT", api_create_string(m.ctx, what));
    EXPECT_EQ(m.run(), 0) << what << ": " << m.call("result");
    EXPECT_NE(std::string(m.error).find("tp_keep_too_long: a handle was used after the engine took it back"),
              std::string::npos)
        << what << ": " << m.error;
  }
}

// Calling back for ever under a time limit too ends at the time limit, not
// at the memory limit that values piling up once met first.
TEST(MemoryLimit, EndlessCallbacksEndAtTheTimeLimit) {
  Limited m("function step(what, i, x) { return 0; }\ntp_call_progress(\"step\", -1);\n", 2 << 20);
  ASSERT_TRUE(m.module) << m.error;
  api_set_time_limit(m.ctx, 0.3);
  EXPECT_EQ(m.run(), 0);
  EXPECT_NE(std::string(m.error).find("time limit exceeded"), std::string::npos) << m.error;
}

// Runs ended by the time limit while they make large values give back
// every byte they were charged: ten runs that each make 10 MB buffers, held
// in a local only, until
// the time limit, then one run that needs 90 MB of a 100 MB limit. The
// clock was once read after the bytes were counted, so that a run ending
// there kept its last buffer's 10 MB counted for good, and the last run
// failed on the limit with nothing held.
TEST(MemoryLimit, RunsEndedByTheTimeLimitGiveBackWhatTheyWereCharged) {
  Limited m("function loop() { while (1) { var b = buffer(\"byte\", 10000000); } }\n"
            "function large() { var b = buffer(\"byte\", 90000000); }\n"
            "if (RUN == \"loop\") loop(); else large();\n",
            100000000);
  ASSERT_TRUE(m.module) << m.error;
  api_set_time_limit(m.ctx, 0.1);
  for (int i = 0; i < 10; i++) {
    api_set_object(m.ctx, "RUN", api_create_string(m.ctx, "loop"));
    EXPECT_EQ(m.run(), 0) << "run " << i;
    EXPECT_NE(std::string(m.error).find("time limit exceeded"), std::string::npos) << m.error;
  }
  api_set_time_limit(m.ctx, 0);
  api_set_object(m.ctx, "RUN", api_create_string(m.ctx, "large"));
  EXPECT_EQ(m.run(), 1) << m.error;
}

// The largest buffer a call of fits(n) can make now, found by halving.
int64_t roomLeft(Limited& m, int64_t limit) {
  ScriptFunction fits = api_get_func(m.ctx, "fits");
  int64_t lo = 0, hi = limit;  // lo fits, hi does not
  while (hi - lo > 1) {
    int64_t mid = lo + (hi - lo) / 2;
    ScriptValue n = api_create_integer(m.ctx, mid);
    (api_call_func(m.ctx, fits, 1, &n) ? lo : hi) = mid;
  }
  return lo;
}

// A key being stored when the run fails on the limit (the log or the
// element vector could not take their bytes) is freed with the run: 300
// failed runs leave exactly the room one left. Its string was once made
// first and then owned by nobody: the room fell from 99,880 bytes after one
// run to 90,904 after 300 with text keys, from 119,880 to 106,872 with
// integer keys from 2^62, whose text is stored.
TEST(MemoryLimit, AKeyBeingStoredWhenARunFailsIsFreed) {
  const struct {
    const char* name;
    const char* store;
    int64_t limit;
  } cases[] = {
      {"text keys", "a[\"k\" + i] = i;", 100000},
      {"integer keys from 2^62", "a[4611686018427387904 + i] = i;", 120000},
  };
  for (const auto& c : cases) {
    Limited m(std::string("function fill() { var a = {}; for (var i = 0; ; i++) ") + c.store + " }\n" +
                  "function fits(n) { var b = buffer(\"byte\", n); return 1; }\nfill();\n",
              c.limit);
    ASSERT_TRUE(m.module) << m.error;
    EXPECT_EQ(m.run(), 0) << c.name;
    EXPECT_TRUE(m.failedOnMemory()) << c.name << ": " << m.error;
    const int64_t room = roomLeft(m, c.limit);
    EXPECT_GT(room, c.limit - 1000) << c.name;
    for (int i = 0; i < 300; i++) {
      ASSERT_EQ(m.run(), 0) << c.name;
      ASSERT_TRUE(m.failedOnMemory()) << c.name << ": " << m.error;
    }
    ScriptValue n = api_create_integer(m.ctx, room);
    EXPECT_TRUE(api_call_func(m.ctx, api_get_func(m.ctx, "fits"), 1, &n)) << c.name << ": " << room << " bytes";
  }
}

// Empty buffers and views take blocks of their own: 100,000 of either
// under a 4 MB limit once took 18 MB, charged their array slots alone.
TEST(MemoryLimit, EmptyBuffersAndViewsAreCharged) {
  const char* bodies[] = {
      "var a = [];\nfor (var i = 0; i < 100000; i++) push(a, buffer(\"byte\", 0));\n",
      "var b = buffer(\"byte\", 16);\nvar a = [];\nfor (var i = 0; i < 100000; i++) push(a, view(b, \"byte\", 0));\n",
  };
  for (const char* body : bodies) {
    Limited m(body, 4 << 20);
    ASSERT_TRUE(m.module) << m.error;
    EXPECT_EQ(m.run(), 0) << body;
    EXPECT_TRUE(m.failedOnMemory()) << body << m.error;
  }
  // Not more than they take: 10,000 of them fit well.
  Limited few("var a = [];\nfor (var i = 0; i < 10000; i++) { push(a, buffer(\"byte\", 0)); push(a, view(a[0], \"byte\", 0)); }\n",
              4 << 20);
  ASSERT_TRUE(few.module) << few.error;
  EXPECT_EQ(few.run(), 1) << few.error;
}

}  // namespace
