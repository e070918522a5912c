/*
 * Finds the first uploaded part in a multipart request body by searching raw bytes, without
 * parsing the parts one by one. A caller tests the content type, takes the boundary out of it and
 * passes that with the body to the locator, which returns offsets into the caller's buffer and
 * copies nothing. Both the header and the body searches go through one bounded byte search that
 * reports a miss as npos.
 */
#include "multipart.h"

#include <cctype>
#include <cstring>

namespace kv {

namespace {

bool same_byte(char a, char b, bool ignore_case) {
    if (!ignore_case) return a == b;
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

std::size_t find_text(const char* text, const char* needle) {
    if (!text) return std::string::npos;
    return find_bytes(text, std::strlen(text), needle, std::strlen(needle), 0, true);
}

}  // namespace

std::size_t find_bytes(const char* bytes, std::size_t length, const char* needle,
                       std::size_t needle_length, std::size_t from, bool ignore_case) {
    // The order matters: from is compared with length first, so the unsigned subtraction cannot
    // wrap. An empty needle counts as a miss, not as a match at from.
    if (needle_length == 0 || from > length || length - from < needle_length) return std::string::npos;
    if (!ignore_case) {
        const void* hit = memmem(bytes + from, length - from, needle, needle_length);
        return hit ? static_cast<const char*>(hit) - bytes : std::string::npos;
    }
    for (std::size_t i = from; i + needle_length <= length; ++i) {
        std::size_t k = 0;
        while (k < needle_length && same_byte(bytes[i + k], needle[k], ignore_case)) ++k;
        if (k == needle_length) return i;
    }
    return std::string::npos;
}

bool is_multipart_form(const char* content_type) {
    return find_text(content_type, "multipart/form-data") != std::string::npos;
}

std::string multipart_boundary(const char* content_type) {
    const std::size_t at = find_text(content_type, "boundary=");
    if (at == std::string::npos) return "";
    const char* start = content_type + at + std::strlen("boundary=");
    if (*start == '"') {
        const char* close = std::strchr(start + 1, '"');
        // Without a closing quote the rest of the text is taken.
        return close ? std::string(start + 1, close) : std::string(start + 1);
    }
    const char* stop = start;
    while (*stop && *stop != ';' && *stop != ' ' && *stop != '\t' && *stop != '\r' && *stop != '\n') ++stop;
    return std::string(start, stop);
}

MultipartPayload locate_multipart_payload(const char* body, std::size_t body_length,
                                          const std::string& boundary) {
    MultipartPayload result;
    static const char kHeader[] = "Content-Type:";
    static const char kBlankLine[] = "\r\n\r\n";
    const std::size_t header = find_bytes(body, body_length, kHeader, sizeof kHeader - 1, 0, true);
    if (header == std::string::npos) return result;
    // Starting after the header name skips the blank lines of earlier parts, so the match ends the
    // headers of the part that holds Content-Type.
    const std::size_t blank = find_bytes(body, body_length, kBlankLine, sizeof kBlankLine - 1,
                                         header + sizeof kHeader - 1, false);
    if (blank == std::string::npos) return result;
    result.found = true;
    result.headers_end = blank;
    result.offset = blank + sizeof kBlankLine - 1;
    std::size_t end = body_length;
    if (!boundary.empty()) {
        const std::string delimiter = "\r\n--" + boundary;
        const std::size_t next = find_bytes(body, body_length, delimiter.data(), delimiter.size(),
                                            result.offset, false);
        if (next != std::string::npos) {
            end = next;
        } else {
            const std::size_t closing = boundary.size() + 8;  // "\r\n--" boundary "--\r\n"
            end = body_length > closing ? body_length - closing : 0;
        }
    }
    // With a body of 21 bytes, content at 19 and a 15-byte boundary, closing is 23, so end is 0
    // and the length becomes 0 instead of wrapping.
    result.length = end > result.offset ? end - result.offset : 0;
    return result;
}

}  // namespace kv
