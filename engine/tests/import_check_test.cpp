// A plug-in beside a confined script is vetted by its name and then by the
// file that name leads to, and loaded by that resolved path: a link leading
// out of the allowed folder is refused, and the plug-in's $ORIGIN is its own
// folder, so that a library it links from beside itself is found.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kvlib.h"

namespace {

void copyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
}

std::string freshDir(const char* name) {
  std::string tmpl = std::string("/tmp/kvlib-import-") + name + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  return mkdtemp(buf.data());
}

// Allows what lies inside one folder, and notes every import path it saw.
struct Fence {
  std::string root;
  std::vector<std::string> imports;
  static int check(void* data, const char* path, int use) {
    Fence* f = static_cast<Fence*>(data);
    if (use == KV_PATH_IMPORT) f->imports.push_back(path);
    return std::string(path).compare(0, f->root.size() + 1, f->root + "/") == 0 ? 0 : -1;
  }
};

// Parses and runs dir/name.kvs under the fence (or none); the message, or "".
std::string parseAndRun(const std::string& dir, const std::string& body, Fence* fence) {
  std::ofstream(dir + "/uses.kvs") << body;
  char msg[KV_MESSAGE_SIZE] = "";
  if (fence) api_set_path_check(Fence::check, fence);
  ScriptModule m = api_parse_file((dir + "/uses.kvs").c_str(), msg);
  api_set_path_check(nullptr, nullptr);
  if (!m) return msg;
  std::string out = api_exec_module(m, msg) > 0 ? "" : msg;
  api_delete_module(m);
  return out;
}

// The host's check sees the file an import leads to, and a plug-in that
// needs a library beside it loads under a confining host as under kvrun.
TEST(ImportCheck, OriginIsThePluginsOwnFolder) {
  std::string dir = freshDir("origin");
  copyFile(KV_DEPPLUG_PATH, dir + "/depplug.so");
  copyFile(KV_DEPHELPER_PATH, dir + "/libdephelper.so");
  // Through a link inside the folder, so that the check must resolve it.
  ASSERT_EQ(symlink((dir + "/depplug.so").c_str(), (dir + "/deplink.so").c_str()), 0);
  Fence fence{dir, {}};
  std::string msg = parseAndRun(dir, "import deplink;\nif (dp_answer() != 42) error(\"wrong answer\");\n", &fence);
  EXPECT_EQ(msg, "");
  bool sawResolved = false;
  for (const std::string& p : fence.imports) sawResolved |= p == dir + "/depplug.so";
  EXPECT_TRUE(sawResolved) << "the check never saw the file the import leads to";
  // Where it is loaded from: its own folder, by its own name.
  void* h = dlopen((dir + "/depplug.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(h, nullptr) << "not loaded by its resolved path";
  if (h) dlclose(h);
}

// A plug-in that is a link beside the script, to a plug-in installed in a
// folder of its own with its helper library, loads by the path the link
// leads to under every host, confining or not: its $ORIGIN is the folder of
// its own file, so the same layout works under kvrun as under php_kv and
// mod_kv. (One case per test: a process that loaded the helper once finds
// it by name again, wherever $ORIGIN points.)
void linkedPluginLoadsFromItsOwnFolder(bool confined) {
  std::string site = freshDir("site");
  std::string installed = freshDir("installed");
  copyFile(KV_DEPPLUG_PATH, installed + "/depplug.so");
  copyFile(KV_DEPHELPER_PATH, installed + "/libdephelper.so");
  ASSERT_EQ(symlink((installed + "/depplug.so").c_str(), (site + "/depplug.so").c_str()), 0);
  Fence fence{"/tmp", {}};
  std::string msg =
      parseAndRun(site, "import depplug;\nif (dp_answer() != 42) error(\"wrong answer\");\n", confined ? &fence : nullptr);
  EXPECT_EQ(msg, "");
  void* h = dlopen((installed + "/depplug.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(h, nullptr) << "not loaded by the path the link leads to";
  if (h) dlclose(h);
}

TEST(ImportCheck, ALinkBesideTheScriptLoadsFromItsTargetsFolder) { linkedPluginLoadsFromItsOwnFolder(false); }

TEST(ImportCheck, ALinkBesideAConfinedScriptLoadsFromItsTargetsFolder) { linkedPluginLoadsFromItsOwnFolder(true); }

// A link beside a confined script that leads out of the allowed folder is
// refused, and the library outside is not loaded.
TEST(ImportCheck, ALinkLeadingOutIsRefused) {
  std::string dir = freshDir("inside");
  std::string away = freshDir("away");
  copyFile(KV_TESTPLUG_PATH, away + "/racer.so");
  ASSERT_EQ(symlink((away + "/racer.so").c_str(), (dir + "/racer.so").c_str()), 0);
  Fence fence{dir, {}};
  std::string msg = parseAndRun(dir, "import racer;\n", &fence);
  EXPECT_NE(msg.find("access to '" + dir + "/racer.so' refused"), std::string::npos) << msg;
  void* h = dlopen((away + "/racer.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(h, nullptr) << "the library outside was loaded";
  if (h) dlclose(h);
}

}  // namespace
