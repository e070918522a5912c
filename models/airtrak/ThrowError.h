// The one way the trajectory model reports a failure: a text ending in "!"
// and a line feed, thrown as a const char* that the script handlers catch.
#pragma once

// Formats message, first and second (null ones left out) plus "!\n" into this
// thread's buffer and throws the buffer's address. Over-long texts are cut so
// that the "!\n" ending always survives.
[[noreturn]] void throwError(const char* message, const char* first = nullptr, const char* second = nullptr);

// Capacity of the per-thread message buffer, terminator included.
constexpr int kErrorBufferSize = 1024;
