// Reading the request body of POST and PUT requests.
#include <algorithm>
#include <cstdint>
#include <new>

#include "IsaRequest.h"
#include "apr_buckets.h"
#include "apr_strings.h"
#include "http_core.h"
#include "http_log.h"
#include "http_protocol.h"
#include "util_filter.h"

extern "C" {
APLOG_USE_MODULE(kv);
}

namespace kv {

namespace {

// Lengths cross to scripts and to the server's writes as 32-bit counts.
constexpr apr_off_t kLargestBody = INT32_MAX - 1;
// The buffer starts at the declared length, but at most this size: a client
// that only claims a large body gets no large allocation for it.
constexpr std::size_t kFirstCapacityLimit = 1024 * 1024;
constexpr std::size_t kFirstCapacity = 64 * 1024;
constexpr apr_size_t kReadBlock = 8192;

apr_off_t body_limit(request_rec* r) {
    const apr_off_t configured = ap_get_limit_req_body(r);  // LimitRequestBody, 0 = none
    return configured > 0 && configured < kLargestBody ? configured : kLargestBody;
}

int refuse_too_large(request_rec* r, apr_off_t limit) {
    ap_log_rerror(APLOG_MARK, APLOG_ERR, 0, r,
                  "Request body larger than the limit of %" APR_OFF_T_FMT " bytes", limit);
    return HTTP_REQUEST_ENTITY_TOO_LARGE;
}

// The input filters report a body over LimitRequestBody as a read error too
// (already answered with 413 when the filter says AP_FILTER_ERROR).
int refuse_read_error(request_rec* r, apr_status_t status, apr_off_t limit) {
    const int http_status = ap_map_http_request_error(status, HTTP_BAD_REQUEST);
    if (http_status == HTTP_REQUEST_ENTITY_TOO_LARGE ||
        (status == AP_FILTER_ERROR && r->status == HTTP_REQUEST_ENTITY_TOO_LARGE)) {
        refuse_too_large(r, limit);
        return http_status;
    }
    ap_log_rerror(APLOG_MARK, APLOG_ERR, status, r, "Error reading request entity data");
    return http_status;
}

}  // namespace

int IsaRequest::read_body() {
    request_rec* r = request;
    const apr_off_t limit = body_limit(r);

    // A declared length over the limit is refused before anything is read.
    std::size_t capacity = kFirstCapacity;
    if (const char* declared = apr_table_get(r->headers_in, "Content-Length")) {
        apr_off_t length = 0;
        char* end = nullptr;
        if (apr_strtoff(&length, declared, &end, 10) == APR_SUCCESS && end && *end == '\0' && length >= 0) {
            if (length > limit) return refuse_too_large(r, limit);
            capacity = std::min(static_cast<std::size_t>(length) + 1, kFirstCapacityLimit);
        }
    }

    std::vector<char> data;
    try {
        data.reserve(capacity);
    } catch (const std::bad_alloc&) {
        return refuse_too_large(r, limit);
    }

    apr_bucket_brigade* brigade = apr_brigade_create(r->pool, r->connection->bucket_alloc);
    bool seen_end = false;
    while (!seen_end) {
        const apr_status_t status =
            ap_get_brigade(r->input_filters, brigade, AP_MODE_READBYTES, APR_BLOCK_READ, kReadBlock);
        if (status != APR_SUCCESS) {
            apr_brigade_destroy(brigade);
            return refuse_read_error(r, status, limit);
        }
        for (apr_bucket* bucket = APR_BRIGADE_FIRST(brigade); bucket != APR_BRIGADE_SENTINEL(brigade);
             bucket = APR_BUCKET_NEXT(bucket)) {
            if (APR_BUCKET_IS_EOS(bucket)) {
                seen_end = true;
                break;
            }
            if (APR_BUCKET_IS_METADATA(bucket)) continue;  // flush buckets and the like
            const char* bytes = nullptr;
            apr_size_t length = 0;
            const apr_status_t read_status = apr_bucket_read(bucket, &bytes, &length, APR_BLOCK_READ);
            if (read_status != APR_SUCCESS) {
                apr_brigade_destroy(brigade);
                return refuse_read_error(r, read_status, limit);
            }
            if (static_cast<apr_off_t>(data.size() + length) > limit) {
                apr_brigade_destroy(brigade);
                return refuse_too_large(r, limit);
            }
            try {
                data.insert(data.end(), bytes, bytes + length);  // grows geometrically
            } catch (const std::bad_alloc&) {
                apr_brigade_destroy(brigade);
                return refuse_too_large(r, limit);
            }
        }
        apr_brigade_cleanup(brigade);
    }
    apr_brigade_destroy(brigade);

    body_length = data.size();
    data.push_back('\0');
    body.swap(data);
    payload = body.data();
    payload_length = body_length;
    return OK;
}

}  // namespace kv
