#include "undo.h"

#include <atomic>

#include "array.h"
#include "meter.h"

namespace kv {

thread_local uint64_t tlsUndoRun __attribute__((tls_model("initial-exec"))) = 0;

namespace {
thread_local UndoLog* tlsUndoLog = nullptr;
std::atomic<uint64_t> lastRun{0};
}  // namespace

UndoLog* currentUndo() { return tlsUndoLog; }

UndoPause::UndoPause() : log(tlsUndoLog), run(tlsUndoRun) {
  tlsUndoLog = nullptr;
  tlsUndoRun = 0;
}

UndoPause::~UndoPause() {
  tlsUndoLog = log;
  tlsUndoRun = run;
}

void UndoLog::begin() {
  drop();
  run = ++lastRun;
  tlsUndoLog = this;
  tlsUndoRun = run;
}

// The log grows by what it keeps; that is charged like the values the run
// makes, and may fail the run before anything is changed.
void UndoLog::charge(size_t bytes) {
  if (chargeBytes(bytes)) charged += bytes;
}

void UndoLog::track(Arr* a) {
  if (entries.size() >= UINT32_MAX) throw std::bad_alloc();
  charge(sizeof(Entry));
  a->rc++;
  entries.push_back(Entry{Value::adopt(Type::Arr, a), uint32_t(a->size()), a->vals.capacity(), {}});
  a->stamp = run;
  a->kept = uint32_t(a->size());
  a->logged = uint32_t(entries.size() - 1);
}

void UndoLog::keep(Arr* a, size_t pos) {
  Entry& e = entries[a->logged];
  if (e.kept.empty()) {
    size_t words = (size_t(e.size) + 63) / 64;
    charge(words * sizeof(uint64_t));
    e.kept.assign(words, 0);
  }
  uint64_t bit = uint64_t(1) << (pos & 63);
  if (e.kept[pos / 64] & bit) return;
  if (olds.count % Olds::kChunk == 0) {  // charged a chunk at a time, as it is taken
    if (olds.chunks.size() == olds.chunks.capacity()) {
      size_t more = olds.chunks.capacity() ? olds.chunks.capacity() : 8;
      charge(more * sizeof(void*));
      olds.chunks.reserve(olds.chunks.capacity() + more);
    }
    charge(heapBytes(Olds::kChunk * sizeof(Old)));
    olds.chunks.push_back(std::make_unique<Old[]>(Olds::kChunk));
  }
  olds[olds.count++] = Old{a->logged, uint32_t(pos), a->vals[pos]};
  e.kept[pos / 64] |= bit;
}

void UndoLog::restore() {
  if (!run) return;
  std::vector<Entry> done;
  Olds values;
  close(done, values);  // nothing is logged while the log is undone
  // Latest first: an array logged twice (a run of another module came
  // between) ends with the value the first entry kept.
  for (size_t i = values.count; i-- > 0;) {
    Old& old = values[i];
    done[old.entry].arr.a->vals[old.pos] = std::move(old.value);
  }
  values.chunks.clear();
  for (auto it = done.rbegin(); it != done.rend(); ++it) {
    Arr* a = it->arr.a;
    a->truncate(it->size, it->capacity);
    a->stamp = 0;
    a->kept = 0;
  }
}

void UndoLog::drop() {
  if (!run) return;
  std::vector<Entry> done;
  Olds values;
  close(done, values);  // the values die here, with the log no longer in force
}

void UndoLog::close(std::vector<Entry>& done, Olds& values) {
  done.swap(entries);
  std::swap(values, olds);
  tlsUndoLog = nullptr;
  tlsUndoRun = 0;
  run = 0;
  releaseBytes(charged);
  charged = 0;
}

}  // namespace kv
