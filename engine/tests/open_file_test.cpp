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

// Parses the script at path under the fence's check, as a confining host
// does; msg holds why it did not parse.
ScriptModule parseFenced(const std::string& path, Fence* fence, char* msg) {
  api_set_path_check(Fence::check, fence);
  ScriptModule m = api_parse_file(path.c_str(), msg);
  api_set_path_check(nullptr, nullptr);
  return m;
}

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

// A confining host that allows every path still never lets a script or a
// plug-in name a file the process holds open: /dev/stdout, /dev/stderr,
// /dev/stdin, /dev/fd/N, /proc/self/fd/N, /proc/PID/fd/N, any spelling or
// link that leads through them, and files inside a folder held open so.
// Here each standard descriptor is a regular file inside the allowed
// folder, as a page's output redirected to a file is (php page.php >
// out.txt): opened by such a name it would pass every other check, and be
// emptied. Nothing is opened, and no file loses a byte.
TEST(OpenFile, ConfinedHostRefusesTheProcesssOwnFiles) {
  Places p("own");
  Fence everywhere{""};
  Module mod(p.root, true, &everywhere);
  const std::string held = p.root + "/held.txt";
  for (const char* name : {"/stdin.txt", "/stdout.txt", "/stderr.txt", "/held.txt"})
    std::ofstream(p.root + name) << "kept " << name;
  ASSERT_EQ(symlink("/dev/stdout", (p.root + "/stdout_link").c_str()), 0);
  ASSERT_EQ(symlink("/proc/self/fd", (p.root + "/fd_link").c_str()), 0);
  int heldFd = ::open(held.c_str(), O_RDWR | O_CLOEXEC);
  int folderFd = ::open(p.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(heldFd, 0);
  ASSERT_GE(folderFd, 0);
  const std::string n = std::to_string(heldFd), pid = std::to_string(getpid());
  struct Case {
    std::string path;
    int mode;
  } cases[] = {
      {"/dev/stdout", KV_OPEN_WRITE},
      {"/dev/stdout", KV_OPEN_APPEND},
      {"/dev/stdout", KV_OPEN_READ},
      {"/dev/stderr", KV_OPEN_WRITE},
      {"/dev/stdin", KV_OPEN_READ},
      {"/dev/fd/1", KV_OPEN_WRITE},
      {"/dev/fd/" + n, KV_OPEN_WRITE},
      {"/dev/fd/" + n, KV_OPEN_READ},
      {"/proc/self/fd/1", KV_OPEN_WRITE},
      {"/proc/self/fd/" + n, KV_OPEN_WRITE},
      {"/proc/" + pid + "/fd/" + n, KV_OPEN_WRITE},
      {"/proc/" + pid + "/task/" + pid + "/fd/" + n, KV_OPEN_APPEND},
      {"/proc/thread-self/fd/" + n, KV_OPEN_WRITE},
      {"/dev/./stdout", KV_OPEN_WRITE},
      {"//dev//stdout", KV_OPEN_WRITE},
      {"/proc/self/../self/fd/1", KV_OPEN_WRITE},
      {p.root + "/stdout_link", KV_OPEN_WRITE},
      {p.root + "/fd_link/" + n, KV_OPEN_WRITE},
      {"/dev/fd/" + std::to_string(folderFd) + "/held.txt", KV_OPEN_WRITE},
      {"/dev/fd/" + std::to_string(folderFd) + "/new.txt", KV_OPEN_WRITE},
      {"/dev/fd/" + std::to_string(folderFd), KV_OPEN_OUTPUT_FOLDER},
      {"/proc/self/fd/" + std::to_string(folderFd), KV_OPEN_FOLDER},
  };
  // The script's own files: writefile, readfile and a script to parse.
  const char* scripts[][2] = {
      {"writefile(\"/dev/stdout\", \"x\");", "writefile: cannot open '/dev/stdout' for writing: "},
      {"writefile(\"/dev/stderr\", \"x\", 1);", "writefile: cannot open '/dev/stderr' for writing: "},
      {"readfile(\"/dev/stdin\");", "readfile: cannot open '/dev/stdin': "},
  };
  std::vector<std::string> got;
  // The standard descriptors become the files inside the folder while the
  // cases run; what the cases give is checked once they are back.
  std::fflush(stdout);
  std::fflush(stderr);
  int saved[3];
  const char* standard[3] = {"/stdin.txt", "/stdout.txt", "/stderr.txt"};
  for (int fd = 0; fd < 3; fd++) {
    saved[fd] = ::dup(fd);
    int f = ::open((p.root + standard[fd]).c_str(), fd == 0 ? O_RDONLY : O_WRONLY | O_APPEND);
    ::dup2(f, fd);
    ::close(f);
  }
  for (const Case& k : cases) {
    char msg[KV_MESSAGE_SIZE] = "";
    int fd = api_open_file(mod.ctx, k.path.c_str(), k.mode, msg);
    if (fd >= 0) ::close(fd);
    got.push_back(k.path + " (" + std::to_string(k.mode) + "): " + (fd >= 0 ? "opened" : msg));
  }
  for (const auto& k : scripts) {
    std::ofstream(p.root + "/case.kvs") << k[0] << "\n";
    char msg[KV_MESSAGE_SIZE] = "";
    ScriptModule m = parseFenced(p.root + "/case.kvs", &everywhere, msg);
    if (m && api_exec_module(m, msg) > 0) std::strcpy(msg, "ran");
    api_delete_module(m);
    std::string text = msg;
    size_t at = text.find(": ");  // after path:line
    got.push_back(std::string(k[1]) + "|" + (at == std::string::npos ? text : text.substr(at + 2)));
  }
  for (const std::string& name : {std::string("/dev/stdin"), "/dev/fd/" + n}) {
    char msg[KV_MESSAGE_SIZE] = "";
    ScriptModule m = parseFenced(name, &everywhere, msg);
    api_delete_module(m);
    got.push_back(name + " parsed: " + (m ? "yes" : msg));
  }
  for (int fd = 0; fd < 3; fd++) {
    ::dup2(saved[fd], fd);
    ::close(saved[fd]);
  }
  // Without a confining host the same names open as the shell opens them.
  Module unconfined(p.root, false, nullptr);
  char freeMsg[KV_MESSAGE_SIZE] = "";
  int freeFd = api_open_file(unconfined.ctx, ("/dev/fd/" + n).c_str(), KV_OPEN_READ, freeMsg);
  EXPECT_GE(freeFd, 0) << freeMsg;
  if (freeFd >= 0) ::close(freeFd);
  ::close(heldFd);
  ::close(folderFd);
  const std::string reason = "names a file a process holds open";
  size_t i = 0;
  for (const Case& k : cases)
    EXPECT_EQ(got[i++], k.path + " (" + std::to_string(k.mode) + "): " + reason);
  for (const auto& k : scripts) {
    EXPECT_EQ(got[i++], std::string(k[1]) + "|" + k[1] + reason);
  }
  EXPECT_EQ(got[i++], "/dev/stdin parsed: cannot open script '/dev/stdin': " + reason);
  EXPECT_EQ(got[i++], "/dev/fd/" + n + " parsed: cannot open script '/dev/fd/" + n + "': " + reason);
  for (const char* name : {"/stdin.txt", "/stdout.txt", "/stderr.txt", "/held.txt"})
    EXPECT_EQ(contents(p.root + name), std::string("kept ") + name);
  EXPECT_NE(access((p.root + "/new.txt").c_str(), F_OK), 0);
}

// Under a confining host a path through /proc's other links (a process's
// working folder, root or program) fails for what it is, not as a file
// held open; and a descriptor's name (/proc/self/fd/0, /dev/stdin) fails
// as a file held open whether or not the host's own check allows its
// spelling (PHP's open_basedir allows no /proc). Nothing is made.
TEST(OpenFile, ConfinedHostTellsProcLinksApart) {
  Places p("proclinks");
  Fence everywhere{""};
  Fence inside{p.root};
  Module anywhere(p.root, true, &everywhere);
  Module fenced(p.root, true, &inside);
  char here[4096];
  ASSERT_TRUE(getcwd(here, sizeof here));
  ASSERT_EQ(chdir(p.root.c_str()), 0);
  const std::string pid = std::to_string(getpid());
  const std::string heldOpen = "names a file a process holds open";
  const std::string procLink = "leads through a process's link in /proc";
  struct Case {
    Module* mod;
    std::string path;
    int mode;
    std::string want;
  } cases[] = {
      {&anywhere, "/proc/self/cwd/inside.txt", KV_OPEN_READ, procLink},
      {&anywhere, "/proc/" + pid + "/cwd/new.txt", KV_OPEN_WRITE, procLink},
      {&anywhere, "/proc/self/root" + p.root + "/inside.txt", KV_OPEN_READ, procLink},
      {&anywhere, "/proc/thread-self/root" + p.root, KV_OPEN_FOLDER, procLink},
      {&anywhere, "/proc/self/exe", KV_OPEN_READ, procLink},
      {&fenced, "/proc/self/cwd/inside.txt", KV_OPEN_READ, procLink},
      {&fenced, "/proc/self/fd/0", KV_OPEN_READ, heldOpen},
      {&fenced, "/proc/self/fd/1", KV_OPEN_WRITE, heldOpen},
      {&fenced, "/dev/stdin", KV_OPEN_READ, heldOpen},
      {&fenced, "/dev/fd/2", KV_OPEN_APPEND, heldOpen},
      {&fenced, p.root + "/inside.txt", KV_OPEN_READ, "opened"},
      {&anywhere, p.root + "/../" + p.root.substr(p.root.rfind('/') + 1) + "/inside.txt", KV_OPEN_READ, "opened"},
  };
  for (const Case& k : cases) {
    char msg[KV_MESSAGE_SIZE] = "";
    int fd = api_open_file(k.mod->ctx, k.path.c_str(), k.mode, msg);
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(fd >= 0 ? "opened" : msg, k.want) << k.path;
  }
  EXPECT_NE(access((p.root + "/new.txt").c_str(), F_OK), 0);
  ASSERT_EQ(chdir(here), 0);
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

// A FIFO's other end, on a thread of its own: a writer that puts text in,
// or a reader that takes all there is. Joined when it ends.
struct FifoPeer {
  std::string got;
  std::thread t;
  FifoPeer(const std::string& fifo, const std::string& text, bool writes) {
    t = std::thread([this, fifo, text, writes] {
      int fd = ::open(fifo.c_str(), writes ? O_WRONLY : O_RDONLY);
      if (fd < 0) return;
      if (writes) {
        EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
      } else {
        char buf[256];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) got.append(buf, size_t(n));
      }
      ::close(fd);
    });
  }
  // What a reader took, once the writer has closed.
  const std::string& finish() {
    if (t.joinable()) t.join();
    return got;
  }
  ~FifoPeer() { finish(); }
};

// A host without a check (kvrun, kvw, kvoffice): every file opens as the
// shell opens it, links followed, pipes, FIFOs and devices included; a
// FIFO's open waits for its peer as open(2) does.
TEST(OpenFile, UnfencedHostOpensAsTheShell) {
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
  fd = api_open_file(mod.ctx, "/dev/zero", KV_OPEN_READ, msg);
  ASSERT_GE(fd, 0) << msg;
  char zeros[4] = {1, 1, 1, 1};
  EXPECT_EQ(read(fd, zeros, 4), 4);
  EXPECT_EQ(zeros[0] | zeros[3], 0);
  close(fd);
  // Written as it is: a device is not truncated, and the write goes through.
  fd = api_open_file(mod.ctx, "/dev/null", KV_OPEN_WRITE, msg);
  ASSERT_GE(fd, 0) << msg;
  EXPECT_EQ(write(fd, "x", 1), 1);
  close(fd);
  {
    FifoPeer writer(p.root + "/fifo", "through the fifo", true);
    fd = api_open_file(mod.ctx, (p.root + "/fifo").c_str(), KV_OPEN_READ, msg);
    ASSERT_GE(fd, 0) << msg;
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "a plug-in's descriptor blocks as open(2)'s does";
    char buf[64] = "";
    std::string got;
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) got.append(buf, size_t(n));
    close(fd);
    EXPECT_EQ(got, "through the fifo");
  }
  {
    FifoPeer reader(p.root + "/fifo", "", false);
    fd = api_open_file(mod.ctx, (p.root + "/fifo").c_str(), KV_OPEN_APPEND, msg);
    ASSERT_GE(fd, 0) << msg;
    EXPECT_EQ(write(fd, "back", 4), 4);
    close(fd);
    EXPECT_EQ(reader.finish(), "back");
  }
}

// Runs one script on an unfenced host under a time limit, with ROOT bound.
std::string runLimited(const std::string& root, const std::string& body, double seconds, int* rc) {
  std::ofstream(root + "/case.kvs") << body;
  char msg[KV_MESSAGE_SIZE] = "";
  ScriptModule m = api_parse_file((root + "/case.kvs").c_str(), msg);
  EXPECT_TRUE(m) << msg;
  if (!m) return msg;
  EngineContext ctx = api_get_context(m);
  api_set_object(ctx, "ROOT", api_create_string(ctx, root.c_str()));
  api_set_time_limit(ctx, seconds);
  *rc = api_exec_module(m, msg);
  api_delete_module(m);
  return msg;
}

// The script's own files follow the host: fenced, only regular files open,
// and a FIFO or a device fails at once; unfenced, they open as the shell
// opens them, and under a time limit a FIFO that nobody feeds or drains
// holds the run no longer than the limit.
TEST(OpenFile, ScriptFilesFollowTheHost) {
  {
    Places p("script-fenced");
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
      ScriptModule m = parseFenced(p.root + "/case.kvs", &fence, msg);
      ASSERT_TRUE(m) << msg;
      EngineContext ctx = api_get_context(m);
      api_set_object(ctx, "ROOT", api_create_string(ctx, p.root.c_str()));
      EXPECT_EQ(api_exec_module(m, msg), 0) << k.body;
      EXPECT_NE(std::string(msg).find(k.want), std::string::npos) << k.body << msg;
      api_delete_module(m);
    }
    // A script named as a FIFO or a device is not parsed (nor waited for).
    char msg[KV_MESSAGE_SIZE];
    EXPECT_EQ(parseFenced(p.root + "/fifo", &fence, msg), nullptr);
    EXPECT_NE(std::string(msg).find("not a regular file"), std::string::npos) << msg;
  }
  Places p("script-free");
  int rc = -1;
  {
    // readfile takes what a writer puts into a FIFO; writefile gives a reader.
    FifoPeer writer(p.root + "/fifo", "fed", true);
    std::string msg = runLimited(p.root, "if (readfile(ROOT + \"/fifo\") != \"fed\") error(\"wrong text\");\n", 0, &rc);
    EXPECT_EQ(rc, 1) << msg;
  }
  {
    FifoPeer reader(p.root + "/fifo", "", false);
    std::string msg = runLimited(p.root, "writefile(ROOT + \"/fifo\", \"drained\");\n", 0, &rc);
    EXPECT_EQ(rc, 1) << msg;
    EXPECT_EQ(reader.finish(), "drained");
  }
  {
    // Under a time limit too, when the peer comes in time.
    FifoPeer writer(p.root + "/fifo", "in time", true);
    std::string msg =
        runLimited(p.root, "if (readfile(ROOT + \"/fifo\") != \"in time\") error(\"wrong text\");\n", 20, &rc);
    EXPECT_EQ(rc, 1) << msg;
  }
  {
    std::string msg = runLimited(p.root, "writefile(\"/dev/null\", \"x\"); readfile(\"/dev/null\");\n", 20, &rc);
    EXPECT_EQ(rc, 1) << msg;
  }
  // Nobody at the other end: the limit ends the wait, for an open that
  // waits for a reader as for a read that waits for a writer, and for a
  // write that waits for a full pipe to drain.
  const char* waits[] = {
      "readfile(ROOT + \"/fifo\");\n",
      "writefile(ROOT + \"/fifo\", \"x\");\n",
      "writefile(ROOT + \"/fifo\", \"x\", 1);\n",
  };
  for (const char* body : waits) {
    auto start = std::chrono::steady_clock::now();
    std::string msg = runLimited(p.root, body, 0.3, &rc);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(rc, 0) << body;
    EXPECT_NE(msg.find("time limit exceeded"), std::string::npos) << body << msg;
    EXPECT_LT(took, 10.0) << body;
  }
  {
    // A reader that opens the FIFO but never reads: the write fills the
    // pipe and then waits only until the limit.
    int keep = -1;
    std::thread opener([&] { keep = ::open((p.root + "/fifo").c_str(), O_RDONLY); });
    std::string msg = runLimited(p.root, "writefile(ROOT + \"/fifo\", buffer(\"byte\", 1048576));\n", 0.3, &rc);
    opener.join();
    EXPECT_EQ(rc, 0);
    EXPECT_NE(msg.find("time limit exceeded"), std::string::npos) << msg;
    if (keep >= 0) close(keep);
  }
  // A script may come down a FIFO (kvrun /dev/stdin, kvrun <(...)).
  {
    FifoPeer writer(p.root + "/fifo", "var piped = 1;\n", true);
    char msg[KV_MESSAGE_SIZE] = "";
    ScriptModule m = api_parse_file((p.root + "/fifo").c_str(), msg);
    EXPECT_TRUE(m) << msg;
    if (m) {
      EXPECT_EQ(api_exec_module(m, msg), 1) << msg;
    }
    api_delete_module(m);
  }
}

// A plug-in's open, as a method would make it: "opened", or the message.
ScriptValue openAsPlugin(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 1) api_input_error(ctx);
  char msg[KV_MESSAGE_SIZE] = "";
  int mode = argc > 1 ? int(api_get_integer(ctx, argv[1])) : KV_OPEN_READ;
  int fd = api_open_file(ctx, api_get_string(ctx, argv[0]), mode, msg);
  if (fd >= 0) close(fd);
  return api_create_string(ctx, fd >= 0 ? "opened" : msg);
}

// A plug-in reads its path as a C text, cut at a NUL byte: the open
// refuses a path that is a text argument's part before its NUL (alone, or
// as the folder or the last name of the path), as writefile refuses the
// whole text; and under a time limit, which the engine cannot hold a
// plug-in's own reads to, a plug-in gets regular files only.
TEST(OpenFile, PluginOpensSeeTheScriptsText) {
  api_add_primitive("of_open", 0, openAsPlugin);
  Places p("plugin");
  std::ofstream(p.root + "/dump.txt") << "kept";
  struct Case {
    std::string call, want;
    double limit;
  } cases[] = {
      {"of_open(ROOT + \"/dump.txt\")", "opened", 0},
      {"of_open(ROOT + \"/dump.txt\\0ignored\")", "the path contains a NUL byte", 0},
      {"of_open(ROOT + \"/dump.txt\\0ignored\", 2)", "the path contains a NUL byte", 0},
      {"of_open(\"dump.txt\\0ignored\", 3)", "the path contains a NUL byte", 0},
      {"of_open(ROOT + \"\\0/dump.txt\")", "the path contains a NUL byte", 0},
      {"of_open(ROOT + \"/dump.txt\", 1, \"x\\0y\")", "opened", 0},
      {"of_open(\"/dev/null\")", "opened", 0},
      {"of_open(\"/dev/null\", 2)", "opened", 0},
      {"of_open(ROOT + \"/dump.txt\")", "opened", 30},
      {"of_open(\"/dev/null\")", "not a regular file", 30},
      {"of_open(\"/dev/zero\")", "not a regular file", 30},
      {"of_open(ROOT + \"/fifo\")", "not a regular file", 30},
      {"of_open(ROOT + \"/fifo\", 2)", "not a regular file", 30},
  };
  for (const Case& k : cases) {
    int rc = -1;
    std::string msg = runLimited(p.root, "var got = " + k.call + ";\nif (got != \"" + k.want +
                                              "\") error(\"got: \" + got);\n", k.limit, &rc);
    EXPECT_EQ(rc, 1) << k.call << ": " << msg;
  }
  // The refused writes made and emptied nothing.
  EXPECT_EQ(contents(p.root + "/dump.txt"), "kept");
  EXPECT_NE(access((p.root + "/dump.txt\\0ignored").c_str(), F_OK), 0);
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
