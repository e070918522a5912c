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
  Context& c;
  size_t bytes = 0;
  void* data = nullptr;
  HeapFrame(Context& ctx, size_t n) : c(ctx) {
    if (n <= kStackFrameValues) return;
    bytes = n * sizeof(Value);
    if (c.heapFrameBytes + bytes > kHeapFrameBudget) stackOverflow(c);
    data = ::operator new(bytes);
    c.heapFrameBytes += bytes;
  }
  ~HeapFrame() {
    if (!data) return;
    ::operator delete(data);
    c.heapFrameBytes -= bytes;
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

// Declares `Value* slots` holding n null values for the rest of the scope.
// A small frame is checked against the stack guard with its own size.
#define KV_NEW_FRAME(ctx, slots, n)                                                              \
  const size_t slots##Count_ = size_t(n) ? size_t(n) : 1;                                        \
  ::kv::HeapFrame slots##Heap_(ctx, slots##Count_);                                              \
  if (!slots##Heap_.data) ::kv::checkStack(ctx, sizeof(::kv::Value) * slots##Count_);            \
  ::kv::Value* slots = static_cast<::kv::Value*>(                                                \
      slots##Heap_.data ? slots##Heap_.data : alloca(sizeof(::kv::Value) * slots##Count_));      \
  for (size_t i_ = 0; i_ < slots##Count_; i_++) new (&slots[i_]) ::kv::Value();                  \
  ::kv::FrameGuard slots##Guard_{slots, slots##Count_}
