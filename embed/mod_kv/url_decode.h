// Decoding of URL-encoded request parameters (query strings and form bodies).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kv {

// Decodes one segment of a query: "+" becomes a blank; "%" followed by at least
// two more characters of the segment gives one byte from the hexadecimal digits
// at the start of that pair (two digits: their value; one digit: its value;
// none: 0) and consumes the pair; every other byte is copied.
std::string url_decode(const char* segment, std::size_t length);

using RequestParam = std::pair<std::string, std::string>;

// Splits "k=v&k2=v2" the way the request binder reads it: the key runs from
// the current position to the next "=" (so "x&y=1" gives the key "x&y"), the
// value from there to the next "&" or the end. Pairs whose key decodes to an
// empty text are skipped; a last segment without "=" is ignored. Pairs come in
// text order; a later equal key is meant to replace an earlier one.
std::vector<RequestParam> split_request_params(const char* text, std::size_t length);

}  // namespace kv
