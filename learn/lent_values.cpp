/*
 * Keeps one held value per lent address, reusing it on a repeated loan and setting its length to 0
 * before dropping it, so that a script's remaining reference shows no elements.
 */
#include "lent_values.h"

#include "script_buffer.h"

namespace kvlearn {

ScriptValue LentValues::lend(EngineContext ctx, double* data, uint64_t count) {
  // Lengths are declared in bytes: 3 doubles make 24.
  const auto bytes = static_cast<int64_t>(count * sizeof(double));
  for (const Held& h : held_) {
    if (h.data == data) {
      api_set_length(h.value, bytes);
      return h.value;
    }
  }
  held_.push_back({data, api_hold_value(lendDoubles(ctx, data, count))});
  return held_.back().value;
}

void LentValues::withdraw(const double* data) {
  for (auto h = held_.begin(); h != held_.end();) {
    if (h->data == data) {
      api_set_length(h->value, 0);
      api_drop_value(h->value);
      h = held_.erase(h);
    } else {
      ++h;
    }
  }
}

void LentValues::withdrawAll() {
  for (const Held& h : held_) {
    api_set_length(h.value, 0);
    api_drop_value(h.value);
  }
  held_.clear();
}

}  // namespace kvlearn
