#include "ThrowError.h"

#include <cstdio>
#include <cstring>

void throwError(const char* message, const char* first, const char* second)
{
    // One buffer per thread: scripts of the web-server host run on many
    // threads at once, and a text must stay valid until its handler reports it.
    thread_local char buffer[kErrorBufferSize];
    const size_t room = sizeof(buffer) - 3;  // keep space for "!\n" and the terminator
    int n = std::snprintf(buffer, room + 1, "%s%s%s", message ? message : "", first ? first : "",
                          second ? second : "");
    size_t used = n < 0 ? 0 : static_cast<size_t>(n);
    if (used > room) used = room;
    buffer[used] = '!';
    buffer[used + 1] = '\n';
    buffer[used + 2] = '\0';
    throw static_cast<const char*>(buffer);
}
