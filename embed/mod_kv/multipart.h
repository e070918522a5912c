// Locating the uploaded payload inside a multipart/form-data request body.
#pragma once

#include <cstddef>
#include <string>

namespace kv {

// True when the request's content type names multipart/form-data (any case).
bool is_multipart_form(const char* content_type);

// The boundary parameter of a content type ("boundary=..." in any case,
// optionally quoted), or "" when there is none.
std::string multipart_boundary(const char* content_type);

struct MultipartPayload {
    bool found = false;
    std::size_t headers_end = 0;  // offset of the "\r\n\r\n" that ends the part's headers
    std::size_t offset = 0;       // first byte of the part's content
    std::size_t length = 0;       // bytes of the part's content
};

// The content of the first part that carries a "Content-Type:" header (any
// case): it starts after the blank line ending that part's headers and ends
// at the next delimiter line "\r\n--boundary"; without one, at the body's end
// less the closing delimiter (boundary length + 8 bytes), never before the
// content's start. Not found when no such header or blank line exists.
MultipartPayload locate_multipart_payload(const char* body, std::size_t body_length,
                                          const std::string& boundary);

// Position of needle in [from, length) of the bytes, or npos; case-insensitive
// for ASCII letters when asked. The bytes may hold NULs.
std::size_t find_bytes(const char* bytes, std::size_t length, const char* needle,
                       std::size_t needle_length, std::size_t from, bool ignore_case);

}  // namespace kv
