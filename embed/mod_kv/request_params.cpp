#include "request_params.h"

#include <cstring>

#include "IsaRequest.h"
#include "apr_tables.h"
#include "httpd.h"
#include "multipart.h"
#include "url_decode.h"

namespace kv {

void parse_request_params(EngineContext ctx, const char* text, const char* method) {
    ScriptValue params = api_create_array(nullptr, 32);
    api_set_object(ctx, "HTTP_PARS", params);
    api_set_array_object(ctx, params, "HTTP_METHOD", api_create_string(nullptr, method));
    if (!text) return;
    for (const RequestParam& param : split_request_params(text, std::strlen(text)))
        api_set_array_object(ctx, params, param.first.c_str(), api_create_string(nullptr, param.second.c_str()));
}

int bind_request_params(IsaRequest& isa, EngineContext ctx) {
    request_rec* r = isa.request;
    if (r->method_number != M_POST && r->method_number != M_PUT) {
        parse_request_params(ctx, r->args, "GET");
        return OK;
    }
    const int status = isa.read_body();
    if (status != OK) return status;
    const char* content_type = apr_table_get(r->headers_in, "Content-Type");
    if (is_multipart_form(content_type)) {
        parse_request_params(ctx, apr_table_get(r->subprocess_env, "QUERY_STRING"), "POST");
        isa.select_multipart_payload(content_type);
    } else {
        // Form fields end at the body's first NUL, as the engine's texts do.
        parse_request_params(ctx, isa.body.data(), "POST");
    }
    return OK;
}

}  // namespace kv
