// What a module's runs cost beyond their loop turns: the bytes its strings,
// arrays and buffers take. Every such allocation during a run is charged to
// the running context before it is made, which fails the run past the
// host's memory limit and reads the clock for its time limit every so many
// bytes, so that a loop whose every turn builds a huge value cannot outrun
// the time limit by a thousand turns.
//
// The count runs on across runs and host calls: a value remembers that it
// was charged, and gives its bytes back when it dies, whenever that is.
// Values made outside runs (by a host before a run, or while parsing) are
// not charged, and so give nothing back.
#pragma once

#include <cstddef>

namespace kv {

struct Context;

// The context running on this thread (null outside runs), or the one whose
// values a host call outside a run is replacing (see AccountTo).
Context*& runningContext();

// Before an allocation of bytes: charges them to the run going on on this
// thread and returns true, or returns false outside runs (nothing charged).
// May fail the run ("memory limit exceeded", "time limit exceeded"), in
// which case nothing was charged and nothing should be allocated.
bool chargeBytes(size_t bytes);
// When bytes charged so are freed: back to the context on this thread.
void releaseBytes(size_t bytes);

// What the allocator takes for a block of n bytes: glibc's 8-byte header,
// rounded to 16 bytes, 32 at the least. Charging this rather than n keeps
// many small values (empty buffers, views, short strings) from holding far
// more than the limit says.
constexpr size_t heapBytes(size_t n) { return n <= 24 ? 32 : (n + 8 + 15) & ~size_t(15); }

// Outside runs, the host replaces and drops values of a module (binding a
// global anew, storing into an array): what they were charged goes back to
// that module's count, not to nobody. Charges nothing.
struct AccountTo {
  Context* saved;
  explicit AccountTo(Context* c) : saved(runningContext()) {
    if (c) runningContext() = c;
  }
  ~AccountTo() { runningContext() = saved; }
  AccountTo(const AccountTo&) = delete;
  AccountTo& operator=(const AccountTo&) = delete;
};

}  // namespace kv
