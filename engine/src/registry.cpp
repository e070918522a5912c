#include "registry.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kv {

namespace {

struct Entry {
  TypeTag tag;
  PrimitiveHandler handler;
  const void* loadBase;  // which load of which shared object registered it
};

struct Registry {
  std::shared_mutex lock;
  std::unordered_map<std::string, std::vector<Entry>> byName;
};

// Built on first use and never destroyed: plug-ins register from static
// initialisers, possibly before this library's own, and may be unloaded
// after it.
Registry& registry() {
  static Registry* r = new Registry();
  return *r;
}

const void* loadBaseOf(PrimitiveHandler h) {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(h), &info) && info.dli_fbase) return info.dli_fbase;
  return nullptr;
}

}  // namespace

void addPrimitive(const char* name, TypeTag tag, PrimitiveHandler handler) {
  if (!name || !handler) return;
  const void* base = loadBaseOf(handler);
  Registry& r = registry();
  std::unique_lock<std::shared_mutex> guard(r.lock);
  auto& entries = r.byName[name];
  for (Entry& e : entries) {
    if (e.tag != tag) continue;
    // A second registration from the same load keeps the first (a type's own
    // method before a shared one); one from another load is a reloaded
    // module, whose old code may be gone.
    if (e.loadBase != base) e = Entry{tag, handler, base};
    return;
  }
  entries.push_back(Entry{tag, handler, base});
}

PrimitiveHandler findPrimitive(std::string_view name, TypeTag tag) {
  Registry& r = registry();
  std::shared_lock<std::shared_mutex> guard(r.lock);
  auto it = r.byName.find(std::string(name));
  if (it == r.byName.end()) return nullptr;
  for (const Entry& e : it->second)
    if (e.tag == tag) return e.handler;
  return nullptr;
}

// ---- plug-in loader ------------------------------------------------------------

namespace {

std::string engineDir() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&engineDir), &info) && info.dli_fname) {
    std::string p = info.dli_fname;
    size_t slash = p.rfind('/');
    if (slash != std::string::npos) return p.substr(0, slash);
  }
  return ".";
}

bool validName(const std::string& n) {
  if (n.empty() || n.size() > 64) return false;
  for (char ch : n)
    if (!(isalnum(uint8_t(ch)) || ch == '_')) return false;
  return true;
}

enum class LoadResult { Loaded, Refused, Absent };

// Loads the plug-in at its resolved path once per process (a path loaded
// before is Loaded again); the first loader's error is kept in firstError.
LoadResult loadResolved(const std::string& real, std::unordered_map<std::string, void*>& loaded,
                        std::string& firstError) {
  if (loaded.count(real)) return LoadResult::Loaded;
  void* h = dlopen(real.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!h) {
    if (firstError.empty()) firstError = dlerror();
    return LoadResult::Absent;
  }
  loaded.emplace(real, h);
  return LoadResult::Loaded;
}

// Vets a plug-in under the path check, its name and then the file it leads
// to (links resolved on one open file), and loads that file by its resolved
// path. Loading by the resolved path, not through the open descriptor
// (/proc/self/fd/N), is what makes the plug-in's $ORIGIN its own folder, so
// that a library it links from beside itself is found. The folder was
// vetted: a file put there under the same name between the check and the
// load needs write access to an allowed folder, where a library could as
// well be put openly.
LoadResult loadVetted(const PathVetting& vetting, const std::string& path,
                      std::unordered_map<std::string, void*>& loaded, std::string& why, std::string& firstError) {
  std::string reason;
  OpenFailure failure;
  int fd = openVettedFd(vetting, path, KV_PATH_IMPORT, FileAccess::Read, reason, failure);
  if (fd < 0) {
    if (failure != OpenFailure::Refused) return LoadResult::Absent;
    why = refusedMessage(path);
    return LoadResult::Refused;
  }
  std::string real;
  bool known = openedPath(fd, real) && !real.empty() && real[0] == '/';
  ::close(fd);
  if (!known) {
    why = refusedMessage(path);
    return LoadResult::Refused;
  }
  return loadResolved(real, loaded, firstError);
}

}  // namespace

bool loadPlugin(const std::string& name, const std::string& scriptDir, const PathVetting& vetting, std::string& why) {
  if (!validName(name)) {
    why = "bad plug-in name";
    return false;
  }
  static std::mutex loading;
  static std::unordered_map<std::string, void*>* loaded = new std::unordered_map<std::string, void*>();
  std::lock_guard<std::mutex> guard(loading);
  std::string base = engineDir();
  std::vector<std::string> dirs = {scriptDir.empty() ? "." : scriptDir, base, base + "/kavla"};
  std::string firstError;
  for (const std::string& d : dirs) {
    for (const char* prefix : {"", "lib"}) {
      std::string path = d + "/" + prefix + name + ".so";
      if (&d == &dirs[0] && vetting.check) {
        // Beside a confined script: the name, then the file it leads to (a
        // link beside the script may lead out of the folder), are vetted on
        // one open file, and the file at that resolved path is loaded.
        LoadResult r = loadVetted(vetting, path, *loaded, why, firstError);
        if (r == LoadResult::Refused) return false;
        if (r == LoadResult::Loaded) return true;
        continue;
      }
      // Loaded by the path its links lead to, as beside a confined script,
      // so that its $ORIGIN is the folder of its own file under every host:
      // a link to a plug-in installed with its helper libraries finds them.
      char* resolved = realpath(path.c_str(), nullptr);
      if (!resolved) continue;
      std::string real = resolved;
      free(resolved);
      if (loadResolved(real, *loaded, firstError) == LoadResult::Loaded) return true;
    }
  }
  why = firstError.empty() ? "no " + name + ".so in the script's directory or " + base : firstError;
  return false;
}

}  // namespace kv
