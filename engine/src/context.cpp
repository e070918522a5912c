#include "context.h"

#include <pthread.h>
#include <sys/random.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "meter.h"
#include "nodes.h"

namespace kv {

void Context::fail(std::string_view message) const {
  throw KvError{locatedMessage(mod->path, ":" + std::to_string(line) + ": ", message)};
}

void Context::checkDeadline() {
  ticks = 0;
  if (std::chrono::steady_clock::now() >= deadline) fail("time limit exceeded");
}

void Context::checkDeadlineCoarse() {
  // The same clock as steady_clock (CLOCK_MONOTONIC), read to the last tick.
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  auto now = std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(ts.tv_sec) +
                                                                      std::chrono::nanoseconds(ts.tv_nsec)));
  if (now >= deadline) fail("time limit exceeded");
}

Context*& runningContext() {
  static thread_local Context* current = nullptr;
  return current;
}

bool chargeBytes(size_t bytes) {
  Context* c = runningContext();
  if (!c || c->running == 0) return false;
  int64_t used = c->memoryUsed + int64_t(bytes);
  if (c->memoryLimit > 0 && used > c->memoryLimit) {
    c->memoryExceeded = true;
    c->fail("memory limit exceeded");
  }
  // The clock is read before the bytes are counted: a run that ends on the
  // time limit here has taken nothing, and its caller gives nothing back.
  c->spend(bytes);
  c->memoryUsed = used;
  if (used > c->memoryPeak) c->memoryPeak = used;
  return true;
}

void releaseBytes(size_t bytes) {
  Context* c = runningContext();
  if (!c) return;
  // A value another module's run made, handed over by the host, gives back
  // here what it was charged there: the count never goes below nothing.
  c->memoryUsed = c->memoryUsed > int64_t(bytes) ? c->memoryUsed - int64_t(bytes) : 0;
}

// ---- handles -----------------------------------------------------------------

HandleSlot* HandleStack::freshSlot() {
  if (usedInBlock_ == kBlock) {
    auto block = std::make_unique<HandleSlot[]>(kBlock);
    // The generation rides in the top 16 bits of the slot's address.
    if ((reinterpret_cast<uintptr_t>(block.get() + kBlock) >> 48) != 0) {
      std::fprintf(stderr, "kvlib: handle slots above 2^48 cannot carry a generation\n");
      std::abort();
    }
    blocks_.push_back(std::move(block));
    usedInBlock_ = 0;
  }
  return &blocks_.back()[usedInBlock_++];
}

// Takes back a result slot's value, whose handles are refused from then
// on; a slot whose generations are used up stays, retired, and a new one
// takes its place.
void Context::takeBackResult(std::unique_ptr<HandleSlot>& slot) {
  Value gone = slot->takeBack();
  if (slot->retired) {
    retiredResults.push_back(std::move(slot));
    slot = std::make_unique<HandleSlot>();
  }
}

ScriptValue Context::keepCallResult(Value&& r) {
  size_t depth = size_t(running);
  while (callResults.size() <= depth) callResults.push_back(std::make_unique<HandleSlot>());
  std::unique_ptr<HandleSlot>& slot = callResults[depth];
  takeBackResult(slot);  // the previous result
  slot->v = std::move(r);
  return slot->handle();
}

void Context::dropCallResults() {
  for (auto& slot : callResults) takeBackResult(slot);
}

Value* usedHandle() {
  static const char kWhat[] =
      "a handle was used after the engine took it back (a callback's arguments and result last until the "
      "next callback: keep them with api_hold_value)";
  Context* c = runningContext();
  if (c && c->running > 0) c->fail(*c->primName ? std::string(c->primName) + ": " + kWhat : std::string(kWhat));
  std::fprintf(stderr, "kvlib: %s\n", kWhat);
  static thread_local Value none;
  none.release();
  return &none;
}

double Context::secondsLeft() const {
  if (!limited) return 1e300;
  return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
}

std::string locatedMessage(std::string_view path, std::string_view where, std::string_view message) {
  size_t fixed = where.size() + message.size();
  std::string m;
  if (path.size() + fixed > KV_MESSAGE_SIZE - 1) {
    // A long path gives way to the message; a message too long on its own
    // keeps a short tail of the path and is cut at its end.
    size_t room = fixed + 24 < KV_MESSAGE_SIZE - 1 ? KV_MESSAGE_SIZE - 1 - fixed : 24;
    m = shortPath(path, room);
  } else {
    m = std::string(path);
  }
  m += where;
  m += message;
  return m;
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

// Every module draws its own numbers, so that two runs (two web requests)
// never share a sequence unless a script asks for one with srand(n).
static uint64_t systemSeed() {
  uint64_t seed = 0;
  if (getrandom(&seed, sizeof seed, 0) != ssize_t(sizeof seed)) {
    std::random_device device;
    seed = (uint64_t(device()) << 32) ^ device();
  }
  return seed;
}

Module::Module() {
  ctx.mod = this;
  ctx.globals = &globals;
  ctx.rng.seed(systemSeed());
}

int Module::findGlobal(const std::string& name) const {
  auto it = globalIndex.find(name);
  return it == globalIndex.end() ? -1 : it->second;
}

Module::~Module() {
  // Globals die first, while the functions their destructors might name exist.
  ctx.ret.release();
  ctx.handles.clear();
  globals.clear();
  hostOnly.clear();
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

uintptr_t threadStackLimit() {
  if (!stackLimit) stackLimit = computeLimit();
  return stackLimit;
}

bool stackHasRoom(size_t bytes) {
  char probe;
  uintptr_t limit = threadStackLimit();
  uintptr_t here = reinterpret_cast<uintptr_t>(&probe);
  return here > limit && here - limit > bytes;
}

void stackOverflow(const Context& c) { c.fail("stack overflow"); }

}  // namespace kv
