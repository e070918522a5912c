// Script methods of the request object. Each receives the request object as
// argument 0, counted in argc.
#include "isa_methods.h"

#include <cstring>
#include <string>

#include "IsaRequest.h"
#include "apr_tables.h"
#include "extension_table.h"
#include "httpd.h"
#include "kvlib.h"

namespace kv {

namespace {

IsaRequest* receiver(EngineContext ctx, int32_t argc, ScriptValue* argv, int32_t minimum) {
    if (argc < minimum) api_input_error(ctx);
    return static_cast<IsaRequest*>(api_get_user(ctx, argv[0], kIsaTag));
}

ScriptValue text_or_empty(EngineContext ctx, const char* text) {
    return api_create_string(ctx, text ? text : "");
}

// HTML-escapes text and writes it through the request object.
void write_escaped(IsaRequest& isa, const char* text) {
    const char* escaped = ap_escape_html2(isa.request->pool, text, 0);
    isa.write(escaped, static_cast<int64_t>(std::strlen(escaped)));
}

}  // namespace

extern "C" {

// mime(extension): the content type for the response's first write.
static ScriptValue isa_mime(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    IsaRequest* isa = receiver(ctx, argc, argv, 2);
    const char* extension = api_get_string(ctx, argv[1]);
    if (!extension) api_input_error(ctx);
    if (isa->bytes_sent == 0) isa->content_type = content_type_for_extension(extension);
    return nullptr;
}

// send(text) or send(buffer, count): writes to the response.
static ScriptValue isa_send(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    IsaRequest* isa = receiver(ctx, argc, argv, 2);
    if (argc == 2) {
        const char* text = api_get_string(ctx, argv[1]);
        const int64_t count = text ? static_cast<int64_t>(std::strlen(text)) : 0;
        return api_create_integer(ctx, isa->write(text, count));
    }
    const char* bytes = static_cast<const char*>(api_get_ptr(ctx, argv[1]));
    const int64_t count = api_get_integer(ctx, argv[2]);
    // A count the buffer does not hold would send memory past its end.
    if (bytes && count > 0 && count > api_get_length(argv[1]))
        api_runtime_error(ctx, "send: the count exceeds the buffer's length");
    return api_create_integer(ctx, isa->write(bytes, count));
}

// user(): the authenticated user name, or "".
static ScriptValue isa_user(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    IsaRequest* isa = receiver(ctx, argc, argv, 1);
    return text_or_empty(ctx, isa->request->user);
}

// env(name): a value of the request's environment table, or "".
static ScriptValue isa_env(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    IsaRequest* isa = receiver(ctx, argc, argv, 2);
    const char* name = api_get_string(ctx, argv[1]);
    if (!name) api_input_error(ctx);
    return text_or_empty(ctx, apr_table_get(isa->request->subprocess_env, name));
}

// info(): every environment entry as name=value<br>, HTML-escaped.
static ScriptValue isa_info(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    IsaRequest* isa = receiver(ctx, argc, argv, 1);
    const apr_array_header_t* entries = apr_table_elts(isa->request->subprocess_env);
    const apr_table_entry_t* entry = reinterpret_cast<const apr_table_entry_t*>(entries->elts);
    for (int i = 0; i < entries->nelts; ++i) {
        if (!entry[i].key || !entry[i].val) continue;
        write_escaped(*isa, entry[i].key);
        isa->write_raw("=", 1);
        write_escaped(*isa, entry[i].val);
        isa->write_raw("<br>", 4);
    }
    return nullptr;
}

// form(): the request body as a text, or "".
static ScriptValue isa_form(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    IsaRequest* isa = receiver(ctx, argc, argv, 1);
    return text_or_empty(ctx, isa->body.empty() ? nullptr : isa->body.data());
}

// ptr(): {"0": the payload as an untyped value, "1": its length}, or null.
static ScriptValue isa_ptr(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    IsaRequest* isa = receiver(ctx, argc, argv, 1);
    if (!isa->payload) return nullptr;
    ScriptValue buffer = api_create_user(ctx, isa->payload, 0, nullptr, 0);
    api_set_length(buffer, static_cast<int64_t>(isa->payload_length));
    ScriptValue pair = api_create_array(ctx, 2);
    api_set_array_object(ctx, pair, "0", buffer);
    api_set_array_object(ctx, pair, "1", api_create_integer(ctx, static_cast<int64_t>(isa->payload_length)));
    return pair;
}

// str(): the payload as a text (to its first NUL, within the payload), or "".
static ScriptValue isa_str(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    IsaRequest* isa = receiver(ctx, argc, argv, 1);
    if (!isa->payload) return api_create_string(ctx, "");
    const std::string text(isa->payload, strnlen(isa->payload, isa->payload_length));
    return api_create_string(ctx, text.c_str());
}

}  // extern "C"

void register_isa_methods() {
    api_add_primitive("mime", kIsaTag, isa_mime);
    api_add_primitive("send", kIsaTag, isa_send);
    api_add_primitive("user", kIsaTag, isa_user);
    api_add_primitive("env", kIsaTag, isa_env);
    api_add_primitive("info", kIsaTag, isa_info);
    api_add_primitive("form", kIsaTag, isa_form);
    api_add_primitive("ptr", kIsaTag, isa_ptr);
    api_add_primitive("str", kIsaTag, isa_str);
}

}  // namespace kv
