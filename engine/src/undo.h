// What a run under a memory limit changed in arrays that were there before
// it: the length each had, and the first value each of their elements held.
// A run that fails on the limit puts them back, so that it leaves no more
// held than before it began, however deep in the globals it built; a run
// that ends otherwise forgets them.
//
// Arrays made during the run need nothing kept: once the globals and the
// older arrays are as before, nothing reaches them. The contents of buffers
// and what plug-ins keep in their objects are not put back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "value.h"

namespace kv {

struct Arr;

// The number of the logged run going on on this thread (no two runs share
// one), 0 when none. Read at every change of an array, so kept where one
// instruction reads it.
extern thread_local uint64_t tlsUndoRun __attribute__((tls_model("initial-exec")));

class UndoLog {
 public:
  // An outermost run under a memory limit starts (inside an UndoPause).
  void begin();
  // The run failed on the limit: every logged array gets back its first
  // values and its length; then the log is forgotten.
  void restore();
  // The run ended otherwise: the log is forgotten (the values it kept die).
  void drop();

  // The first change of an array made before the run.
  void track(Arr* a);
  // An element that was there before the run is about to change (the first
  // time only counts).
  void keep(Arr* a, size_t pos);

  ~UndoLog() { drop(); }

 private:
  struct Entry {
    Value arr;            // kept alive to the end of the run
    uint32_t size;        // elements before the run
    size_t capacity;      // of its element vector then
    std::vector<uint64_t> kept;  // one bit per element: its first value is logged
  };
  struct Old {
    uint32_t entry;
    uint32_t pos;
    Value value;
  };
  // The first values, in the order logged, in chunks of a fixed size: a
  // vector doubling its block would copy what it holds each time and hold
  // both blocks while it does, some 37 bytes per value at its peak rather
  // than 24.
  struct Olds {
    static constexpr size_t kChunk = 256;
    std::vector<std::unique_ptr<Old[]>> chunks;
    size_t count = 0;
    Old& operator[](size_t i) { return chunks[i / kChunk][i % kChunk]; }
  };
  void charge(size_t bytes);
  // Hands the log over and takes it out of force.
  void close(std::vector<Entry>& done, Olds& values);
  std::vector<Entry> entries;
  Olds olds;
  uint64_t run = 0;
  size_t charged = 0;  // bytes of the log itself
};

// The log of the run going on on this thread, or null.
UndoLog* currentUndo();

// Around an outermost run or host call: a run of another module that it
// interrupts logs nothing of it, and goes on logging when it returns.
class UndoPause {
 public:
  UndoPause();
  ~UndoPause();
  UndoPause(const UndoPause&) = delete;
  UndoPause& operator=(const UndoPause&) = delete;

 private:
  UndoLog* log;
  uint64_t run;
};

}  // namespace kv
