// Binding the request's parameters to the script global HTTP_PARS.
#pragma once

#include "kvlib.h"

namespace kv {

class IsaRequest;

// Binds a new HTTP_PARS holding "HTTP_METHOD" = method and the parameters
// of the URL-encoded text (none when text is null).
void parse_request_params(EngineContext ctx, const char* text, const char* method);

// GET-like requests bind the query string; POST and PUT read the body first
// (which becomes the payload) and bind its form fields, or, for a multipart
// body, the query string while the payload becomes the first uploaded part.
// OK, or the HTTP status that refuses the request when the body can't be read.
int bind_request_params(IsaRequest& isa, EngineContext ctx);

}  // namespace kv
