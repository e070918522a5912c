// The request object a script sees as HTTP_ISA: one per request, on the
// handler's stack. It holds the request body and writes the response.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "httpd.h"

namespace kv {

// 'ISA' as a type tag: the letters with the first in the highest byte.
constexpr uint32_t kIsaTag = 0x495341;

// What write() answers when there is nothing to write.
constexpr int kNothingToWrite = -9999;

class IsaRequest {
public:
    explicit IsaRequest(request_rec* request);

    IsaRequest(const IsaRequest&) = delete;
    IsaRequest& operator=(const IsaRequest&) = delete;

    // Sets the response's content type while nothing has been written yet,
    // then writes count bytes; kNothingToWrite for a null pointer or a count
    // below 1, else what the server's write answers (-1 on failure).
    int write(const char* bytes, int64_t count);

    // Writes bytes straight to the response, counted in bytes sent, without
    // touching the content type (the separators of `info`).
    int write_raw(const char* bytes, std::size_t count);

    // Reads the whole request body (POST and PUT) and makes it the payload.
    // OK, or the HTTP status that refuses the request (413 over the
    // server's body limit, 4xx/5xx after a read error).
    int read_body();

    // Narrows the payload to the first uploaded part of a multipart body and
    // ends the form text before that part's content.
    void select_multipart_payload(const char* content_type);

    int64_t bytes_sent = 0;                  // 0 = nothing written yet
    const char* content_type = "text/html";  // a row of the extension table
    request_rec* const request;
    std::vector<char> body;                  // NUL-terminated when read
    std::size_t body_length = 0;
    char* payload = nullptr;                 // into body
    std::size_t payload_length = 0;
};

}  // namespace kv
