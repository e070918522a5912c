#include "RecordText.h"

#include <charconv>

void appendInteger(std::string& text, int value)
{
    char digits[16];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof(digits), value);
    text.append(digits, r.ptr);
}

void appendFixed(std::string& text, double value, int decimals)
{
    // Fixed notation of the largest double: 309 digits, the point, the
    // decimals and a sign.
    char digits[400];
    const std::to_chars_result r =
        std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, decimals);
    text.append(digits, r.ptr);
}
