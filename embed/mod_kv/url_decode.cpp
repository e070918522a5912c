/*
 * Turns URL-encoded text into decoded key and value pairs. The splitter looks for the separators
 * in the raw text and only then decodes each piece, so an encoded & or = stays part of its key or
 * value. Both steps work on a pointer and a length and need no terminating NUL.
 */
#include "url_decode.h"

#include <cstring>

namespace kv {

namespace {

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string url_decode(const char* segment, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const char c = segment[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < length) {
            const int high = hex_digit_value(segment[i + 1]);
            const int low = hex_digit_value(segment[i + 2]);
            int byte = 0;
            // The second digit counts only after a valid first: %41 gives 4 * 16 + 1 = 65, %4g
            // gives 4 and %g4 gives 0.
            if (high >= 0) byte = low >= 0 ? high * 16 + low : high;
            out += static_cast<char>(byte);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<RequestParam> split_request_params(const char* text, std::size_t length) {
    std::vector<RequestParam> params;
    const char* const end = text + length;
    const char* pos = text;
    while (pos < end) {
        const char* equals = static_cast<const char*>(std::memchr(pos, '=', end - pos));
        if (!equals) break;  // a last segment without "=" is ignored
        const char* value_start = equals + 1;
        // The search starts after the =, so further = signs belong to the value: a=1=2 gives a and
        // 1=2.
        const char* amp = static_cast<const char*>(std::memchr(value_start, '&', end - value_start));
        const char* value_end = amp ? amp : end;
        std::string key = url_decode(pos, equals - pos);
        // Keys travel to the engine as C texts: one that starts with a NUL
        // byte is as empty as one with no bytes.
        if (!key.empty() && key[0] != '\0')
            params.emplace_back(std::move(key), url_decode(value_start, value_end - value_start));
        if (!amp) break;
        pos = amp + 1;
    }
    return params;
}

}  // namespace kv
