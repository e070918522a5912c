// Where text written by a script or by Kavla::error goes. The PHP layer
// sends it to PHP's output; tests collect it in a string.
#ifndef PHP_KV_OUTPUT_SINK_H
#define PHP_KV_OUTPUT_SINK_H

#include <cstddef>
#include <functional>

// Writes length bytes of text; returns false when the output failed (PHP
// ended the request while writing), so the caller can stop cleanly.
using OutputSink = std::function<bool(const char* text, std::size_t length)>;

#endif
