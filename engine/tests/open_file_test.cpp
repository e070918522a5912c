// Files that scripts name, opened by the engine's own file functions and by
// plug-ins through api_open_file: one check, regular files only, and no
// open that blocks on a FIFO or reads a device for ever.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "kvlib.h"

namespace {

std::string freshDir(const std::string& name) {
  static std::string base = [] {
    char tmpl[] = "/tmp/kv-open-file-XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  std::string dir = base + "/" + name;
  mkdir(dir.c_str(), 0700);
  return dir;
}

std::string contents(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A host that allows what lies inside one folder.
struct Fence {
  std::string root;
  static int check(void* data, const char* path, int) {
    const std::string& root = static_cast<Fence*>(data)->root;
    return std::string(path).compare(0, root.size() + 1, root + "/") == 0 ? 0 : -1;
  }
};

// A parsed module whose context a plug-in's handler would be given.
struct Module {
  ScriptModule m = nullptr;
  EngineContext ctx = nullptr;
  explicit Module(const std::string& dir, bool fenced, Fence* fence) {
    std::ofstream(dir + "/empty.kvs") << "var x = 1;\n";
    char msg[KV_MESSAGE_SIZE];
    if (fenced) api_set_path_check(Fence::check, fence);
    m = api_parse_file((dir + "/empty.kvs").c_str(), msg);
    api_set_path_check(nullptr, nullptr);
    EXPECT_TRUE(m) << msg;
    ctx = api_get_context(m);
  }
  ~Module() { api_delete_module(m); }
};

// The places a script may name, inside and around a fenced folder.
struct Places {
  std::string root, away;
  explicit Places(const std::string& name) : root(freshDir(name + "-in")), away(freshDir(name + "-away")) {
    std::ofstream(root + "/inside.txt") << "inside";
    std::ofstream(away + "/secret.txt") << "secret";
    mkdir((root + "/folder").c_str(), 0700);
    EXPECT_EQ(symlink((away + "/secret.txt").c_str(), (root + "/link.txt").c_str()), 0);
    EXPECT_EQ(symlink(away.c_str(), (root + "/awaylink").c_str()), 0);
    EXPECT_EQ(mkfifo((root + "/fifo").c_str(), 0600), 0);
  }
};

}  // namespace

// Every mode, fenced: inside works; outside, a link leading out, a folder
// where a file is wanted, a FIFO and a device are refused, nothing outside
// is made or changed, and no call blocks.
TEST(OpenFile, FencedModesTable) {
  Places p("table");
  Fence fence{p.root};
  Module mod(p.root, true, &fence);
  struct Case {
    std::string path;
    int mode;
    int want;  // >= 0: opens; KV_OPEN_REFUSED; -1: fails as the system would
    const char* message;
  } cases[] = {
      {p.root + "/inside.txt", KV_OPEN_READ, 0, ""},
      {p.root + "/new.txt", KV_OPEN_WRITE, 0, ""},
      {p.root + "/inside.txt", KV_OPEN_APPEND, 0, ""},
      {p.root + "/folder", KV_OPEN_FOLDER, 0, ""},
      {p.root + "/folder", KV_OPEN_OUTPUT_FOLDER, 0, ""},
      {p.away + "/secret.txt", KV_OPEN_READ, KV_OPEN_REFUSED, "access to '"},
      {p.root + "/../" + p.away.substr(p.away.rfind('/') + 1) + "/secret.txt", KV_OPEN_READ, KV_OPEN_REFUSED,
       "access to '"},
      {p.root + "/link.txt", KV_OPEN_READ, KV_OPEN_REFUSED, "access to '"},
      {p.root + "/link.txt", KV_OPEN_WRITE, KV_OPEN_REFUSED, "access to '"},
      {p.root + "/link.txt", KV_OPEN_APPEND, KV_OPEN_REFUSED, "access to '"},
      {p.root + "/awaylink/made.txt", KV_OPEN_WRITE, KV_OPEN_REFUSED, "access to '"},
      {p.away + "/made.txt", KV_OPEN_WRITE, KV_OPEN_REFUSED, "access to '"},
      {p.root + "/awaylink", KV_OPEN_OUTPUT_FOLDER, KV_OPEN_REFUSED, "access to '"},
      {p.away, KV_OPEN_FOLDER, KV_OPEN_REFUSED, "access to '"},
      {p.root + "/folder", KV_OPEN_READ, -1, "Is a directory"},
      {p.root + "/folder", KV_OPEN_WRITE, -1, "Is a directory"},
      {p.root + "/inside.txt", KV_OPEN_FOLDER, -1, "Not a directory"},
      {p.root + "/fifo", KV_OPEN_READ, -1, "not a regular file"},
      {p.root + "/fifo", KV_OPEN_WRITE, -1, "not a regular file"},
      {p.root + "/missing.txt", KV_OPEN_READ, -1, "No such file"},
  };
  for (const Case& k : cases) {
    char msg[KV_MESSAGE_SIZE] = "";
    int fd = api_open_file(mod.ctx, k.path.c_str(), k.mode, msg);
    if (k.want >= 0) {
      EXPECT_GE(fd, 0) << k.path << " " << k.mode << ": " << msg;
    } else {
      EXPECT_EQ(fd, k.want) << k.path << " " << k.mode;
      EXPECT_NE(std::string(msg).find(k.message), std::string::npos) << k.path << ": " << msg;
    }
    if (k.want == KV_OPEN_REFUSED) {
      EXPECT_EQ(std::string(msg), "access to '" + k.path + "' refused");
    }
    if (fd >= 0) close(fd);
  }
  EXPECT_EQ(contents(p.away + "/secret.txt"), "secret");
  EXPECT_NE(access((p.away + "/made.txt").c_str(), F_OK), 0);
  EXPECT_EQ(contents(p.root + "/inside.txt"), "inside");  // appending alone keeps it
}

// What a descriptor gives: reads of the vetted file, writes that empty a
// file only when asked, and appends at its end.
TEST(OpenFile, DescriptorsReadAndWrite) {
  Places p("rw");
  Fence fence{p.root};
  Module mod(p.root, true, &fence);
  char msg[KV_MESSAGE_SIZE];
  int fd = api_open_file(mod.ctx, (p.root + "/inside.txt").c_str(), KV_OPEN_READ, msg);
  ASSERT_GE(fd, 0) << msg;
  char buf[16] = {};
  EXPECT_EQ(read(fd, buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "inside");
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  close(fd);
  fd = api_open_file(mod.ctx, (p.root + "/inside.txt").c_str(), KV_OPEN_APPEND, msg);
  ASSERT_GE(fd, 0) << msg;
  EXPECT_EQ(write(fd, "+", 1), 1);
  close(fd);
  EXPECT_EQ(contents(p.root + "/inside.txt"), "inside+");
  fd = api_open_file(mod.ctx, (p.root + "/inside.txt").c_str(), KV_OPEN_WRITE, msg);
  ASSERT_GE(fd, 0) << msg;
  EXPECT_EQ(write(fd, "w", 1), 1);
  close(fd);
  EXPECT_EQ(contents(p.root + "/inside.txt"), "w");
  // A long refused path: the message fits the buffer and keeps its words.
  std::string longPath = p.away + "/" + std::string(400, 'x');
  EXPECT_EQ(api_open_file(mod.ctx, longPath.c_str(), KV_OPEN_READ, msg), KV_OPEN_REFUSED);
  std::string m = msg;
  EXPECT_LT(m.size(), size_t(KV_MESSAGE_SIZE));
  EXPECT_EQ(m.compare(0, 14, "access to '..."), 0) << m;
  EXPECT_EQ(m.substr(m.size() - 9), "' refused");
  EXPECT_EQ(api_open_file(mod.ctx, nullptr, KV_OPEN_READ, msg), -1);
  EXPECT_EQ(api_open_file(mod.ctx, (p.root + "/inside.txt").c_str(), 99, nullptr), -1);
}

// A host without a check: every regular file opens, links are followed,
// and still FIFOs and devices are refused without blocking.
TEST(OpenFile, UnfencedHostOpensRegularFilesOnly) {
  Places p("free");
  Module mod(p.root, false, nullptr);
  char msg[KV_MESSAGE_SIZE];
  for (std::string path : {p.away + "/secret.txt", p.root + "/link.txt"}) {
    int fd = api_open_file(mod.ctx, path.c_str(), KV_OPEN_READ, msg);
    EXPECT_GE(fd, 0) << path << ": " << msg;
    if (fd >= 0) close(fd);
  }
  int fd = api_open_file(mod.ctx, (p.root + "/awaylink").c_str(), KV_OPEN_OUTPUT_FOLDER, msg);
  EXPECT_GE(fd, 0) << msg;
  if (fd >= 0) close(fd);
  for (const char* device : {"/dev/zero", "/dev/null"}) {
    EXPECT_EQ(api_open_file(mod.ctx, device, KV_OPEN_READ, msg), -1) << device;
    EXPECT_STREQ(msg, "not a regular file");
  }
  EXPECT_EQ(api_open_file(mod.ctx, (p.root + "/fifo").c_str(), KV_OPEN_READ, msg), -1);
  EXPECT_STREQ(msg, "not a regular file");
  EXPECT_EQ(api_open_file(mod.ctx, (p.root + "/fifo").c_str(), KV_OPEN_APPEND, msg), -1);
  EXPECT_STREQ(msg, "not a regular file");
}

// readfile, writefile and the parser open regular files only: a FIFO or a
// device neither hangs nor grows, fenced or not.
TEST(OpenFile, ScriptFilesAreRegularFilesOnly) {
  for (bool fenced : {false, true}) {
    Places p(fenced ? "script-fenced" : "script-free");
    Fence fence{p.root};
    struct Case {
      std::string body, want;
    } cases[] = {
        {"readfile(\"/dev/zero\");\n", "readfile: "},
        {"readfile(ROOT + \"/fifo\");\n", "readfile: cannot open '" + p.root + "/fifo': not a regular file"},
        {"writefile(ROOT + \"/fifo\", \"x\");\n",
         "writefile: cannot open '" + p.root + "/fifo' for writing: not a regular file"},
        {"writefile(ROOT + \"/fifo\", \"x\", 1);\n", "writefile: cannot open '"},
        {"readfile(ROOT + \"/folder\");\n", "readfile: cannot open '" + p.root + "/folder': Is a directory"},
    };
    for (const Case& k : cases) {
      std::ofstream(p.root + "/case.kvs") << k.body;
      char msg[KV_MESSAGE_SIZE];
      if (fenced) api_set_path_check(Fence::check, &fence);
      ScriptModule m = api_parse_file((p.root + "/case.kvs").c_str(), msg);
      api_set_path_check(nullptr, nullptr);
      ASSERT_TRUE(m) << msg;
      EngineContext ctx = api_get_context(m);
      api_set_object(ctx, "ROOT", api_create_string(ctx, p.root.c_str()));
      EXPECT_EQ(api_exec_module(m, msg), 0) << k.body;
      EXPECT_NE(std::string(msg).find(k.want), std::string::npos) << k.body << msg;
      api_delete_module(m);
    }
    // A script named as a FIFO or a device is not parsed (nor waited for).
    char msg[KV_MESSAGE_SIZE];
    if (fenced) api_set_path_check(Fence::check, &fence);
    EXPECT_EQ(api_parse_file((p.root + "/fifo").c_str(), msg), nullptr);
    api_set_path_check(nullptr, nullptr);
    EXPECT_NE(std::string(msg).find("not a regular file"), std::string::npos) << msg;
    if (!fenced) {
      EXPECT_EQ(api_parse_file("/dev/zero", msg), nullptr);
      EXPECT_NE(std::string(msg).find("cannot open script '/dev/zero': not a regular file"), std::string::npos) << msg;
    }
  }
}

// A plug-in's own thread may open files while the script's thread does: the
// host's check is never entered on two threads at once (PHP's is not safe
// to), so a check that counts who is inside never sees two.
TEST(OpenFile, HostCheckRunsOnOneThreadAtATime) {
  Places p("threads");
  struct Counting {
    std::string root;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    static int check(void* data, const char* path, int) {
      auto* self = static_cast<Counting*>(data);
      int now = ++self->inside;
      int seen = self->most.load();
      while (now > seen && !self->most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      --self->inside;
      return std::string(path).compare(0, self->root.size() + 1, self->root + "/") == 0 ? 0 : -1;
    }
  } counting;
  counting.root = p.root;
  std::ofstream(p.root + "/empty.kvs") << "var x = 1;\n";
  char msg[KV_MESSAGE_SIZE];
  api_set_path_check(Counting::check, &counting);
  ScriptModule m = api_parse_file((p.root + "/empty.kvs").c_str(), msg);
  api_set_path_check(nullptr, nullptr);
  ASSERT_TRUE(m) << msg;
  EngineContext ctx = api_get_context(m);
  std::string inside = p.root + "/inside.txt";
  std::atomic<int> opened{0};
  auto reader = [&] {
    for (int i = 0; i < 40; ++i) {
      char text[KV_MESSAGE_SIZE];
      int fd = api_open_file(ctx, inside.c_str(), KV_OPEN_READ, text);
      if (fd >= 0) {
        ++opened;
        close(fd);
      }
    }
  };
  std::thread a(reader), b(reader);
  a.join();
  b.join();
  api_delete_module(m);
  EXPECT_EQ(opened.load(), 80);
  EXPECT_EQ(counting.most.load(), 1);
}
