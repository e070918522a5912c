// Space for the values of one call: on the C stack while small, on the
// heap when large (a call with a million arguments, a function with a
// hundred thousand locals), so that no script can run the C stack out
// by the size of one frame.
#pragma once

#include <alloca.h>

#include <new>

#include "context.h"

namespace kv {

// Frames up to this many values live on the C stack.
constexpr size_t kStackFrameValues = 64;
// Large frames that are alive at once may hold this much in all; deeper
// recursion of such functions fails like any other too deep recursion.
constexpr size_t kHeapFrameBudget = 64u * 1024 * 1024;

// The heap part of a large frame, counted against its context's budget.
struct HeapFrame {
  Context* c = nullptr;
  size_t bytes = 0;
  void* data = nullptr;
  Value* take(Context& ctx, size_t n) {
    bytes = n * sizeof(Value);
    if (ctx.heapFrameBytes + bytes > kHeapFrameBudget) stackOverflow(ctx);
    data = ::operator new(bytes);
    c = &ctx;
    c->heapFrameBytes += bytes;
    return static_cast<Value*>(data);
  }
  ~HeapFrame() {
    if (!data) return;
    ::operator delete(data);
    c->heapFrameBytes -= bytes;
  }
};

// Clears a frame's values however the call ends.
struct FrameGuard {
  Value* slots;
  size_t n;
  ~FrameGuard() {
    for (size_t i = 0; i < n; i++) slots[i].~Value();
  }
};

}  // namespace kv

// Declares `Value* slots` holding n null values for the rest of the scope,
// after the stack guard's check (for a small frame, with its own size).
#define KV_NEW_FRAME(ctx, slots, n)                                                          \
  const size_t slots##Count_ = size_t(n) ? size_t(n) : 1;                                    \
  ::kv::HeapFrame slots##Heap_;                                                              \
  ::kv::Value* slots;                                                                        \
  if (slots##Count_ > ::kv::kStackFrameValues) {                                             \
    ::kv::checkStack(ctx);                                                                   \
    slots = slots##Heap_.take(ctx, slots##Count_);                                           \
  } else {                                                                                   \
    ::kv::checkStack(ctx, sizeof(::kv::Value) * slots##Count_);                              \
    slots = static_cast<::kv::Value*>(alloca(sizeof(::kv::Value) * slots##Count_));          \
  }                                                                                          \
  for (size_t i_ = 0; i_ < slots##Count_; i_++) new (&slots[i_]) ::kv::Value();              \
  ::kv::FrameGuard slots##Guard_{slots, slots##Count_}
