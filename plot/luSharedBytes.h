// A block of bytes shared by the renderer that encoded it and the script
// values lent over it: it lives until the last holder lets go, so a script
// that keeps an in-memory image never reads freed memory.
#pragma once

#include <cstddef>

// A new block holding a copy of the data, with one holder; null when out of
// memory.
void* luSharedBytesCopy(const void* data, size_t length);
// One more holder of a block made by luSharedBytesCopy.
void luSharedBytesRetain(void* bytes);
// One holder fewer; the last one frees the block. Null does nothing. Also
// the destroy callback of the script values over a block.
extern "C" void luSharedBytesRelease(void* bytes);
