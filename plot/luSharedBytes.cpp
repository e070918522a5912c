/*
 * Keeps reference-counted blocks whose count sits just in front of the bytes callers hold; the
 * count is a plain integer, so retain and release on one block must not run concurrently.
 */
#include "luSharedBytes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// Sits in front of the bytes; 16 bytes, so the bytes stay 16-byte aligned.
struct Header {
    int64_t holders;
    int64_t length;
};

Header* headerOf(void* bytes) { return static_cast<Header*>(bytes) - 1; }
} // namespace

void* luSharedBytesCopy(const void* data, size_t length) {
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + length));
    if (!header) return nullptr;
    header->holders = 1;
    header->length = int64_t(length);
    void* bytes = header + 1;
    // An empty block still gets a header and a non-null pointer, so null means failure only.
    if (length) std::memcpy(bytes, data, length);
    return bytes;
}

void luSharedBytesRetain(void* bytes) {
    if (bytes) ++headerOf(bytes)->holders;
}

extern "C" void luSharedBytesRelease(void* bytes) {
    if (!bytes) return;
    Header* header = headerOf(bytes);
    if (--header->holders == 0) std::free(header);
}
