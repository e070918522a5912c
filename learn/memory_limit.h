// Whether a block of doubles can reasonably be allocated on this machine.
#ifndef KV_LEARN_MEMORY_LIMIT_H
#define KV_LEARN_MEMORY_LIMIT_H

#include <cstdint>

namespace kvlearn {

// True when rows * cols doubles fit in the machine's physical memory (and in
// size_t). Larger blocks may still be granted by an overcommitting allocator
// and then kill the process when they are filled, so they are refused early.
bool fitsInPhysicalMemory(uint64_t rows, uint64_t cols);

}  // namespace kvlearn

#endif
