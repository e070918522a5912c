/*
 * Turns an option string into one bit mask. parseOptionWords cuts the text at "|" and has lookUp
 * OR in each word's value; parseOptionString wraps it and turns a false result into a script
 * error. Loops over a table stop only at its null name, so each table must end with that entry.
 */
#include "option_string.h"

#include <cstring>
#include <string_view>

const OptionEntry windowStyleOptions[] = {
    {"simple", 0x02000000},  {"double", 0x10000000}, {"sunken", 0x08000000},
    {"raised", 0x04000000},  {"static", 0x01000000}, {"none", 0x00200000},
    {"vscroll", 0x80000000}, {"hscroll", 0x40000000}, {"clip", 0x00400000},
    {"transparent", 0x00100000}, {"fixed", 0},        {nullptr, 0},
};

// "all" is the four sides together (0x40 | 0x80 | 0x10 | 0x20 = 0xF0). A word of value 0, such as
// "alignleft", is accepted but sets no bit.
const OptionEntry sizerFlagOptions[] = {
    {"top", 0x40},          {"bottom", 0x80},         {"left", 0x10},
    {"right", 0x20},        {"all", 0xF0},            {"expand", 0x2000},
    {"shaped", 0x4000},     {"minsize", 0x8000},      {"aligncenter", 0x900},
    {"alignvertical", 0x800}, {"alignhorizontal", 0x100}, {"alignleft", 0},
    {"alignright", 0x200},  {"aligntop", 0},          {"alignbottom", 0x400},
    {nullptr, 0},
};

// "rigth" is the word scripts use for tabs on the right.
const OptionEntry notebookSideOptions[] = {
    {"top", 0x10}, {"left", 0x40}, {"rigth", 0x80}, {"bottom", 0x20}, {nullptr, 0},
};

const OptionEntry textStyleOptions[] = {
    {"multiline", 0x20}, {"password", 0x800}, {"readonly", 0x10},
    {"left", 0},         {"center", 0x100},   {"right", 0x200},
    {nullptr, 0},
};

// "fixed" adds nothing here; the other words together give 0xDF700000.
uint32_t windowStyleMask()
{
    uint32_t mask = 0;
    for (const OptionEntry* entry = windowStyleOptions; entry->name; ++entry)
        mask |= entry->value;
    return mask;
}

namespace {

bool lookUp(std::string_view word, const OptionEntry* table, uint32_t& result)
{
    for (const OptionEntry* entry = table; entry->name; ++entry)
        if (word == entry->name) {
            result |= entry->value;
            return true;
        }
    return false;
}

}  // namespace

// Null or empty text succeeds with 0. On failure `result` keeps the bits of the words before the
// bad one: "top|left|x" with the sizer table returns false and leaves 0x50.
bool parseOptionWords(const char* text, const OptionEntry* table, uint32_t& result)
{
    result = 0;
    const std::string_view all = text ? text : "";
    size_t start = 0;
    while (start < all.size()) {
        // A "|" at the start of a word does not separate: it belongs to the
        // word, which then names nothing.
        size_t end = all.find('|', start + 1);
        if (end == std::string_view::npos)
            end = all.size();
        if (!lookUp(all.substr(start, end - start), table, result))
            return false;
        start = end + 1;  // a single "|" at the very end adds no word
    }
    return true;
}

uint32_t parseOptionString(EngineContext ctx, const char* text, const OptionEntry* table)
{
    uint32_t result = 0;
    if (!parseOptionWords(text, table, result))
        api_runtime_error(ctx, "incorrect option string");
    return result;
}
