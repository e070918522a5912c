#include "context.h"

#include <pthread.h>

#include <cstring>

#include "nodes.h"

namespace kv {

void Context::fail(std::string_view message) const {
  std::string m;
  m.reserve(mod->path.size() + message.size() + 16);
  m += mod->path;
  m += ':';
  m += std::to_string(line);
  m += ": ";
  m += message;
  throw KvError{std::move(m)};
}

int Module::globalSlot(const std::string& name) {
  auto it = globalIndex.find(name);
  if (it != globalIndex.end()) return it->second;
  int slot = int(globals.size());
  globals.push_back(Value::undef());
  globalNames.push_back(name);
  globalIndex.emplace(name, slot);
  return slot;
}

Module::~Module() {
  // Globals die first, while the functions their destructors might name exist.
  ctx.ret.release();
  ctx.handles.clear();
  globals.clear();
}

void copyMessage(char* out, std::string_view msg) {
  if (!out) return;
  size_t n = msg.size();
  if (n > KV_MESSAGE_SIZE - 1) {
    n = KV_MESSAGE_SIZE - 1;
    while (n > 0 && (uint8_t(msg[n]) & 0xC0) == 0x80) n--;  // keep whole characters
  }
  std::memcpy(out, msg.data(), n);
  out[n] = 0;
}

// ---- stack guard -----------------------------------------------------------

namespace {
// Room kept free below the deepest script level for handlers, the C
// library and the toolkit.
constexpr size_t kReserve = 256 * 1024;
constexpr size_t kMaxUse = 64u * 1024 * 1024;

uintptr_t computeLimit() {
  char here;
  uintptr_t top = reinterpret_cast<uintptr_t>(&here);
  uintptr_t low = 0;
  size_t reserve = kReserve;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
      low = reinterpret_cast<uintptr_t>(addr);
      if (size / 4 < reserve) reserve = size / 4;
    }
    pthread_attr_destroy(&attr);
  }
  uintptr_t floor = top > kMaxUse ? top - kMaxUse : 0;
  if (low < floor) low = floor;
  return low + reserve;
}
thread_local uintptr_t stackLimit = 0;
}  // namespace

bool stackHasRoom() {
  char probe;
  if (!stackLimit) stackLimit = computeLimit();
  return reinterpret_cast<uintptr_t>(&probe) > stackLimit;
}

void stackOverflow(const Context& c) { c.fail("stack overflow"); }

}  // namespace kv
