// The values a module lent to scripts over its own memory, held past the
// call that lent them so they can be withdrawn when that memory goes.
#ifndef KV_LEARN_LENT_VALUES_H
#define KV_LEARN_LENT_VALUES_H

#include <cstdint>
#include <vector>

#include "kvlib.h"

namespace kvlearn {

class LentValues {
public:
  LentValues() = default;
  ~LentValues() { withdrawAll(); }
  LentValues(const LentValues&) = delete;
  LentValues& operator=(const LentValues&) = delete;

  // An untyped value over `count` doubles at `data`, its length declared.
  // The value lent earlier over the same place is lent again with the new
  // length, so repeated runs do not pile up held values.
  ScriptValue lend(EngineContext ctx, double* data, uint64_t count);
  // Declares the values over `data` empty and lets go of them: the memory
  // there is about to be freed, or was moved.
  void withdraw(const double* data);
  void withdrawAll();

private:
  struct Held {
    const double* data;
    ScriptValue value;
  };
  std::vector<Held> held_;
};

}  // namespace kvlearn

#endif
