/*
 * Publishes a request's parameters to the script as the array HTTP_PARS, under a time limit.
 * Requests other than POST and PUT bind the query string at once; for those two the body is read
 * first, and a failed read returns before anything is bound. Running out of time is no error
 * status here: binding stops, OK is returned and the clock remembers the overrun.
 */
#include "request_params.h"

#include <cstring>

#include "IsaRequest.h"
#include "apr_tables.h"
#include "httpd.h"
#include "multipart.h"
#include "url_decode.h"

namespace kv {

void BindClock::start() {
    if (limited_)
        deadline_ = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds_));
}

bool BindClock::exceeded() {
    if (limited_ && !exceeded_ && std::chrono::steady_clock::now() >= deadline_) exceeded_ = true;
    return exceeded_;
}

double BindClock::seconds_left() const {
    // 0 stands for no limit here, which is why the result below is kept at 0.001 or more.
    if (!limited_) return 0;
    const double left = std::chrono::duration<double>(deadline_ - std::chrono::steady_clock::now()).count();
    return left > 1e-3 ? left : 1e-3;  // a limit that has all but run out, not none
}

void parse_request_params(EngineContext ctx, const char* text, const char* method, BindClock& clock) {
    ScriptValue params = api_create_array(nullptr, 32);
    // Bound before it is filled, so an early return still leaves the script an HTTP_PARS with the
    // method and the values bound so far.
    api_set_object(ctx, "HTTP_PARS", params);
    api_set_array_object(ctx, params, "HTTP_METHOD", api_create_string(nullptr, method));
    if (!text) return;
    for (const RequestParam& param : split_request_params(text, std::strlen(text))) {
        if (clock.tick()) return;
        api_set_array_object(ctx, params, param.first.c_str(), api_create_string(nullptr, param.second.c_str()));
    }
    // tick reads the clock on every 256th call, so a shorter list is first checked here.
    clock.exceeded();
}

int bind_request_params(IsaRequest& isa, EngineContext ctx, BindClock& clock) {
    request_rec* r = isa.request;
    if (r->method_number != M_POST && r->method_number != M_PUT) {
        clock.start();
        parse_request_params(ctx, r->args, "GET", clock);
        return OK;
    }
    const int status = isa.read_body();
    if (status != OK) return status;
    clock.start();
    const char* content_type = apr_table_get(r->headers_in, "Content-Type");
    if (is_multipart_form(content_type)) {
        parse_request_params(ctx, apr_table_get(r->subprocess_env, "QUERY_STRING"), "POST", clock);
        isa.select_multipart_payload(content_type);
    } else {
        // Form fields end at the body's first NUL, as the engine's texts do.
        parse_request_params(ctx, isa.body.data(), "POST", clock);
    }
    return OK;
}

}  // namespace kv
