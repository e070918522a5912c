// What a run costs beyond its loop turns: the bytes its strings, arrays and
// buffers take. Every such allocation during a run is charged to the
// running context, which fails the run past the host's memory limit and
// reads the clock for its time limit every so many bytes, so that a loop
// whose every turn builds a huge value cannot outrun the time limit by a
// thousand turns. Outside runs nothing is charged.
#pragma once

#include <cstddef>

namespace kv {

struct Context;

// The context running on this thread (null outside runs).
Context*& runningContext();

// Before an allocation of bytes: may fail the run ("memory limit exceeded",
// "time limit exceeded"), in which case nothing was allocated.
void chargeBytes(size_t bytes);
// After bytes charged so are freed.
void releaseBytes(size_t bytes);

}  // namespace kv
