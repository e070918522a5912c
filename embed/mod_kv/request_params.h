// Binding the request's parameters to the script global HTTP_PARS.
#pragma once

#include <chrono>
#include <cstddef>

#include "kvlib.h"

namespace kv {

class IsaRequest;

// The script's time limit, started once the request's body is in and
// before its values are bound: a body of many values (or of keys made to
// collide) spends the script's time, not the server's. A limit of 0 or
// less is none.
class BindClock {
public:
    explicit BindClock(double seconds) : seconds_(seconds), limited_(seconds > 0) {}
    void start();
    // Read every so many values, and once more at the end.
    bool exceeded();
    bool tick() { return ++count_ % 256 == 0 && exceeded(); }
    double seconds_left() const;
private:
    double seconds_;
    bool limited_;
    bool exceeded_ = false;
    std::size_t count_ = 0;
    std::chrono::steady_clock::time_point deadline_;
};

// Binds a new HTTP_PARS holding "HTTP_METHOD" = method and the parameters
// of the URL-encoded text (none when text is null).
// Binding stops where the clock runs out.
void parse_request_params(EngineContext ctx, const char* text, const char* method, BindClock& clock);

// GET-like requests bind the query string; POST and PUT read the body first
// (which becomes the payload) and bind its form fields, or, for a multipart
// body, the query string while the payload becomes the first uploaded part.
// OK, or the HTTP status that refuses the request when the body can't be read.
int bind_request_params(IsaRequest& isa, EngineContext ctx, BindClock& clock);

}  // namespace kv
