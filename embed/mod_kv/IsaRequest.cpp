/*
 * Passes a script's output to the server while counting its bytes, and narrows the request body to
 * one uploaded part.
 */
#include "IsaRequest.h"

#include <climits>
#include <string>

#include "apr_strings.h"
#include "http_protocol.h"
#include "multipart.h"

namespace kv {

IsaRequest::IsaRequest(request_rec* r) : request(r) {}

int IsaRequest::write(const char* bytes, int64_t count) {
    // Comes before the empty check, so even an empty first write sets the type. The copy lives as
    // long as the request's pool.
    if (bytes_sent == 0) ap_set_content_type(request, apr_pstrdup(request->pool, content_type));
    if (!bytes || count < 1) return kNothingToWrite;
    bytes_sent += count;
    // The server's write takes an int; larger buffers go in slices.
    int64_t written = 0;
    // For example, 3,000,000,000 bytes go as 2,147,483,647 and then 852,516,353, and the answer is
    // capped at INT_MAX.
    while (count > 0) {
        const int slice = count > INT_MAX ? INT_MAX : static_cast<int>(count);
        const int result = ap_rwrite(bytes, slice, request);
        if (result < 0) return result;
        written += result;
        bytes += slice;
        count -= slice;
    }
    return written > INT_MAX ? INT_MAX : static_cast<int>(written);
}

int IsaRequest::write_raw(const char* bytes, std::size_t count) {
    bytes_sent += static_cast<int64_t>(count);
    return ap_rwrite(bytes, static_cast<int>(count), request);
}

void IsaRequest::select_multipart_payload(const char* request_content_type) {
    const MultipartPayload part =
        locate_multipart_payload(body.data(), body_length, multipart_boundary(request_content_type));
    // Without a part, payload and form text stay as they were.
    if (!part.found) return;
    body[part.headers_end] = '\0';  // `form` then ends before the part's content
    payload = body.data() + part.offset;
    payload_length = part.length;
}

}  // namespace kv
