/*
 * Compares a block's size with total, not free, memory; a size that overflows is refused, an
 * unknown memory size lets it pass.
 */
#include "memory_limit.h"

#include <unistd.h>

namespace kvlearn {

bool fitsInPhysicalMemory(uint64_t rows, uint64_t cols) {
  uint64_t count = 0, bytes = 0;
  // Checked before multiplying by 8, since a wrapped count would look small and pass.
  if (__builtin_mul_overflow(rows, cols, &count)) return false;
  if (__builtin_mul_overflow(count, static_cast<uint64_t>(sizeof(double)), &bytes)) return false;
  if (bytes > SIZE_MAX) return false;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return true;
  uint64_t physical = 0;
  if (__builtin_mul_overflow(static_cast<uint64_t>(pages), static_cast<uint64_t>(pageSize), &physical))
    return true;
  return bytes <= physical;
}

}  // namespace kvlearn
