// A plug-in beside a confined script is loaded from the very file the path
// check vetted: a library swapped in under its name between the check and
// the load is never loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "kvlib.h"

namespace {

// An ordinary library that nothing in this test loads otherwise.
const char kOutsideLibrary[] = "libz.so.1";

std::string libraryPath(const char* soname) {
  void* h = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (h) {
    dlclose(h);
    return "";  // loaded already: the test could not tell
  }
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu/", "/lib/x86_64-linux-gnu/", "/usr/lib64/", "/usr/lib/"}) {
    std::string p = std::string(dir) + soname;
    if (access(p.c_str(), R_OK) == 0) return p;
  }
  return "";
}

void copyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
}

struct Swap {
  std::string name, replacement;
  int imports = 0;
};

// Allows everything; once the library's own file has been vetted (the
// second look at the import), puts another library under its name.
int swapAfterCheck(void* data, const char*, int use) {
  Swap* s = static_cast<Swap*>(data);
  if (use == KV_PATH_IMPORT && ++s->imports == 2) std::rename(s->replacement.c_str(), s->name.c_str());
  return 0;
}

TEST(ImportCheck, TheVettedFileIsTheOneLoaded) {
  std::string outside = libraryPath(kOutsideLibrary);
  if (outside.empty()) GTEST_SKIP() << kOutsideLibrary << " missing or loaded already";
  char tmpl[] = "/tmp/kvlib-import-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  Swap swap{dir + "/racer.so", dir + "/swapped.so"};
  copyFile(KV_TESTPLUG_PATH, swap.name);
  copyFile(outside, swap.replacement);
  std::ofstream(dir + "/uses.kvs") << "import racer;\nvar a = tp_new_a(7);\n";

  api_set_path_check(swapAfterCheck, &swap);
  char msg[KV_MESSAGE_SIZE] = "";
  ScriptModule m = api_parse_file((dir + "/uses.kvs").c_str(), msg);
  api_set_path_check(nullptr, nullptr);
  ASSERT_TRUE(m) << msg;
  EXPECT_EQ(swap.imports, 2);
  EXPECT_EQ(api_exec_module(m, msg), 1) << msg;  // the plug-in's functions are there
  api_delete_module(m);
  void* h = dlopen(kOutsideLibrary, RTLD_LAZY | RTLD_NOLOAD);
  EXPECT_EQ(h, nullptr) << "the library swapped in was loaded";
  if (h) dlclose(h);
  for (const char* f : {"/racer.so", "/swapped.so", "/uses.kvs"}) std::remove((dir + f).c_str());
  rmdir(dir.c_str());
}

}  // namespace
