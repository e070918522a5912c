// Reading counts and data buffers from script values, checked against the
// byte length the engine knows for each buffer.
#ifndef KV_LEARN_SCRIPT_BUFFER_H
#define KV_LEARN_SCRIPT_BUFFER_H

#include <cstdint>

#include "kvlib.h"

namespace kvlearn {

// a * b + c without wrap-around; false when the result does not fit.
inline bool countProduct(uint64_t a, uint64_t b, uint64_t c, uint64_t& out) {
  uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return false;
  return !__builtin_add_overflow(product, c, &out);
}

// The doubles of a script buffer that must hold at least `count` of them.
// A buffer that is shorter (or whose length the engine does not know), or a
// value that is not a buffer, fails with the engine's input error.
inline double* scriptDoubles(EngineContext ctx, ScriptValue value, uint64_t count) {
  if (count == 0) return static_cast<double*>(api_get_ptr(ctx, value));
  const int64_t bytes = api_get_length(value);
  if (bytes <= 0 || count > static_cast<uint64_t>(bytes) / sizeof(double)) api_input_error(ctx);
  void* data = api_get_ptr(ctx, value);
  if (data == nullptr) api_input_error(ctx);
  return static_cast<double*>(data);
}

// An untyped value lent to the script over `count` values (doubles,
// floats) of a module's memory, with its length declared so script views
// over it stay bounded. A lender whose memory may go while the script still
// holds the value keeps it in a LentValues; one lent for a single call holds
// it (api_hold_value) across the call and sets its length to 0 after.
template <typename T>
inline ScriptValue lendValues(EngineContext ctx, T* data, uint64_t count) {
  ScriptValue value = api_create_user(ctx, data, 0, nullptr, 0);
  api_set_length(value, static_cast<int64_t>(count * sizeof(T)));
  return value;
}

inline ScriptValue lendDoubles(EngineContext ctx, double* data, uint64_t count) {
  return lendValues(ctx, data, count);
}

}  // namespace kvlearn

#endif
