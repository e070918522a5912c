// Keyed hashing of array keys. The key is drawn once per process from the
// system's entropy, so nobody outside the process can choose texts or
// integers whose hashes share the bits that place them in a table (a form
// body of such keys would otherwise make every insertion probe past all
// the earlier ones).
#pragma once

#include <cstdint>
#include <string_view>

namespace kv {

// SipHash-1-3 of the bytes under the process key.
uint64_t keyedTextHash(std::string_view bytes);
// A keyed mix of a 64-bit integer: every bit of the result depends on every
// bit of the input and of the process key.
uint64_t keyedIntHash(uint64_t n);

}  // namespace kv
