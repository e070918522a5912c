// Option strings: words joined by "|", each looked up in a table of
// {name, value} entries, their values ORed together.
#pragma once

#include <cstdint>

#include "kvlib.h"

struct OptionEntry {
    const char* name;  // null ends the table
    uint32_t value;
};

// The OR of the values of the words in `text`; a word that is no name of the
// table fails the call with "incorrect option string" and does not return.
uint32_t parseOptionString(EngineContext ctx, const char* text, const OptionEntry* table);

// The same cut into words, for the unit test: every word in order.
// Returns false on a word that names nothing in `table`.
bool parseOptionWords(const char* text, const OptionEntry* table, uint32_t& result);

// The tables of kvw's option strings.
extern const OptionEntry windowStyleOptions[];   // style
extern const OptionEntry sizerFlagOptions[];     // sizer items
extern const OptionEntry notebookSideOptions[];  // notebook tabs
extern const OptionEntry textStyleOptions[];     // text boxes

// The bits that windowStyleOptions can name, together: `style` replaces only
// these and keeps every other bit of the window (a text box's multi-line
// bit, a slider's orientation).
uint32_t windowStyleMask();

inline uint32_t parseSizerFlags(EngineContext ctx, const char* text)
{
    return parseOptionString(ctx, text, sizerFlagOptions);
}
