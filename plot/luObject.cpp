/*
 * Deletes objects without nesting one delete in another, and raises errors as one joined text;
 * both keep their state per thread.
 */
#include "luObject.h"

#include <cstring>
#include <vector>

namespace {
// One buffer per thread: separate script modules may run on separate threads.
thread_local char errorText[luErrorBufferSize];

void appendBounded(size_t& used, const char* text) {
    // Holds back one byte for the terminator, so used never passes 1023.
    size_t room = sizeof(errorText) - 1 - used;
    size_t n = std::strlen(text);
    if (n > room) n = room;
    std::memcpy(errorText + used, text, n);
    used += n;
}
} // namespace

void luDeleteObject(luObject* object) {
    thread_local std::vector<luObject*> waiting;
    thread_local bool deleting = false;
    if (deleting) {
        waiting.push_back(object);
        return;
    }
    deleting = true;
    delete object;
    // Each delete may add to waiting, so the list is tested afresh every turn.
    while (!waiting.empty()) {
        luObject* next = waiting.back();
        waiting.pop_back();
        delete next;
    }
    deleting = false;
}

void luRaiseError(const char* text, const char* second, const char* third) {
    const char* parts[3] = {text, second, third};
    size_t used = 0;
    for (const char* part : parts) {
        if (!part) continue;
        appendBounded(used, part);
    }
    errorText[used] = '\0';
    // The exception points into the buffer, so the next raise on this thread overwrites its text.
    throw luError{errorText};
}
