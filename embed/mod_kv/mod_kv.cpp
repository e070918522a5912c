// mod_kv: an Apache HTTP Server 2.4 module that answers requests for the
// handler "application/x-httpd-kv" by running the requested Kavla script.
// Every request parses its own script module and runs it on the worker
// thread that serves it; nothing is shared between requests.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "IsaRequest.h"
#include "apr_strings.h"
#include "ap_config.h"
#include "ap_mmn.h"
#include "http_config.h"
#include "http_core.h"
#include "http_log.h"
#include "http_protocol.h"
#include "httpd.h"
#include "isa_methods.h"
#include "kvlib.h"
#include "request_params.h"
#include "script_identity.h"
#include "script_location.h"
#include "util_script.h"

extern "C" {
static void kv_register_hooks(apr_pool_t* pool);
static void* kv_create_server_config(apr_pool_t* pool, server_rec* server);
static void* kv_merge_server_config(apr_pool_t* pool, void* base, void* added);
extern const command_rec kv_commands[];

// The module record, written out so that its name is the plain "mod_kv".
__attribute__((visibility("default"))) module AP_MODULE_DECLARE_DATA kv_module = {
    MODULE_MAGIC_NUMBER_MAJOR,
    MODULE_MAGIC_NUMBER_MINOR,
    -1,         // module index, given by the server
    "mod_kv",   // name
    nullptr,    // DSO handle
    nullptr,    // next module
    MODULE_MAGIC_COOKIE,
    nullptr,    // rewrite_args
    nullptr,    // per-directory configuration
    nullptr,    // its merger
    kv_create_server_config,  // per-server configuration: the time limit
    kv_merge_server_config,   // its merger
    kv_commands,              // directives
    kv_register_hooks,
    AP_MODULE_FLAG_NONE,
};

APLOG_USE_MODULE(kv);
}

namespace {

const char kHandlerName[] = "application/x-httpd-kv";

// KvTimeLimit: the seconds a script may run before it fails with "time
// limit exceeded", so that a script that never ends cannot hold a worker
// (and the server's stop) for ever. 0 means none.
constexpr double kDefaultTimeLimit = 30.0;
// KvMemoryLimit: the megabytes a script's strings, arrays and buffers may
// hold before it fails with "memory limit exceeded", so that one request
// cannot take the server's memory. 0 means none.
constexpr double kDefaultMemoryLimit = 256.0;
struct ServerConfig {
    double time_limit;    // seconds; < 0 while not set here
    double memory_limit;  // megabytes; < 0 while not set here
};
const char kDefaultResponse[] = "Default OK response.";
constexpr std::size_t kPathLimit = 512;   // root and relative path, terminator included
constexpr std::size_t kMessageSize = 512; // the engine writes at most 256 bytes

// The method table is registered when the server loads the library, before
// any request; every (re)load of the library registers it again.
struct RegisterIsaMethodsOnLoad {
    RegisterIsaMethodsOnLoad() { kv::register_isa_methods(); }
} register_isa_methods_on_load;

// Frees the parsed script module however the handler leaves.
class ModuleGuard {
public:
    explicit ModuleGuard(ScriptModule module) : module_(module) {}
    ~ModuleGuard() { if (module_) api_delete_module(module_); }
    ModuleGuard(const ModuleGuard&) = delete;
    ModuleGuard& operator=(const ModuleGuard&) = delete;
private:
    ScriptModule module_;
};

// A parse or run failure: logged, and answered with status 500 as text/html
// with the engine's message, HTML-escaped, after whatever the script wrote.
// Once the response's headers have gone out (the script wrote more than the
// server buffers), only the message can still be added.
void report_failure(kv::IsaRequest& isa, const char* message) {
    request_rec* r = isa.request;
    ap_log_rerror(APLOG_MARK, APLOG_ERR, 0, r, "script failed: %s", message);
    if (!r->sent_bodyct) {
        r->status = HTTP_INTERNAL_SERVER_ERROR;
        isa.content_type = "text/html";
        ap_set_content_type(r, "text/html");
    }
    const char* escaped = ap_escape_html2(r->pool, message, 0);
    isa.write(escaped, static_cast<int64_t>(std::strlen(escaped)));
}

int serve_script(request_rec* r) {
    // The script is the file the server resolved and authorised, nothing else.
    if (r->finfo.filetype != APR_REG || (r->path_info && *r->path_info)) {
        ap_log_rerror(APLOG_MARK, APLOG_INFO, 0, r, "no script file at %s", r->filename);
        return HTTP_NOT_FOUND;
    }
    kv::ScriptLocation location;
    if (!kv::locate_script(r->filename, r->uri ? r->uri : "", location)) return HTTP_NOT_FOUND;
    if (location.root.size() >= kPathLimit) {
        ap_log_rerror(APLOG_MARK, APLOG_ERR, 0, r, "script directory too long: %s", location.root.c_str());
        return HTTP_INTERNAL_SERVER_ERROR;
    }
    if (location.relative.size() >= kPathLimit) return HTTP_REQUEST_URI_TOO_LARGE;

    kv::IsaRequest isa(r);
    char message[kMessageSize] = {0};
    // The engine parses the file the server checked, or none: the name may
    // have been swapped for a link since.
    if ((r->finfo.valid & APR_FINFO_IDENT) != APR_FINFO_IDENT) {
        ap_log_rerror(APLOG_MARK, APLOG_ERR, 0, r, "no device and inode known for %s", r->filename);
        return HTTP_INTERNAL_SERVER_ERROR;
    }
    const bool links_allowed = (ap_allow_options(r) & (OPT_SYM_LINKS | OPT_SYM_OWNER)) != 0;
    kv::ScriptIdentity identity{r->finfo.device, r->finfo.inode, links_allowed};
    api_set_path_check(kv::check_script_identity, &identity);
    ScriptModule module = api_parse_file2(location.relative.c_str(), message, location.root.c_str());
    api_set_path_check(nullptr, nullptr);
    if (!module) {
        report_failure(isa, message);
        ap_rflush(r);
        return OK;
    }
    ModuleGuard guard(module);

    EngineContext ctx = api_get_context(module);
    const auto* config = static_cast<const ServerConfig*>(ap_get_module_config(r->server->module_config, &kv_module));
    const double time_limit = config && config->time_limit >= 0 ? config->time_limit : kDefaultTimeLimit;
    const double memory_limit = config && config->memory_limit >= 0 ? config->memory_limit : kDefaultMemoryLimit;
    api_set_memory_limit(ctx, static_cast<int64_t>(memory_limit * 1048576.0));
    api_set_object(ctx, "HTTP_ISA", api_create_user(ctx, &isa, 0, nullptr, kv::kIsaTag));
    if (!r->main || r->subprocess_env != r->main->subprocess_env) {
        ap_add_common_vars(r);
        ap_add_cgi_vars(r);
    }
    // Binding the request's values counts against the script's time.
    kv::BindClock clock(time_limit);
    const int status = kv::bind_request_params(isa, ctx, clock);
    if (status != OK) return status;  // the script never runs on a partial body
    if (clock.exceeded()) {
        report_failure(isa, (location.relative + ": time limit exceeded").c_str());
        ap_rflush(r);
        return OK;
    }
    if (time_limit > 0) api_set_time_limit(ctx, clock.seconds_left());

    if (api_exec_module(module, message) > 0) {
        if (isa.bytes_sent == 0) isa.write(kDefaultResponse, sizeof kDefaultResponse - 1);
    } else {
        report_failure(isa, message);
    }
    ap_rflush(r);
    return OK;
}

}  // namespace

extern "C" {

static int kv_method_handler(request_rec* r) {
    if (!r->handler || std::strcmp(r->handler, kHandlerName) != 0) return DECLINED;
    try {
        return serve_script(r);
    } catch (const std::bad_alloc&) {
        ap_log_rerror(APLOG_MARK, APLOG_ERR, 0, r, "out of memory serving %s", r->filename);
    } catch (...) {
        ap_log_rerror(APLOG_MARK, APLOG_ERR, 0, r, "unexpected failure serving %s", r->filename);
    }
    return HTTP_INTERNAL_SERVER_ERROR;
}

static void* kv_create_server_config(apr_pool_t* pool, server_rec*) {
    auto* config = static_cast<ServerConfig*>(apr_pcalloc(pool, sizeof(ServerConfig)));
    config->time_limit = -1;
    config->memory_limit = -1;
    return config;
}

static void* kv_merge_server_config(apr_pool_t* pool, void* base, void* added) {
    auto* merged = static_cast<ServerConfig*>(apr_pcalloc(pool, sizeof(ServerConfig)));
    const auto* outer = static_cast<const ServerConfig*>(base);
    const auto* inner = static_cast<const ServerConfig*>(added);
    merged->time_limit = inner->time_limit >= 0 ? inner->time_limit : outer->time_limit;
    merged->memory_limit = inner->memory_limit >= 0 ? inner->memory_limit : outer->memory_limit;
    return merged;
}

// A limit directive's number, 0 or more, into its field of the server's
// configuration; refusal is the directive's message for anything else.
static const char* set_limit(cmd_parms* cmd, const char* text, double ServerConfig::*field, const char* refusal) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= 0) || value > 1e9) return refusal;
    auto* config = static_cast<ServerConfig*>(ap_get_module_config(cmd->server->module_config, &kv_module));
    config->*field = value;
    return nullptr;
}

static const char* kv_set_time_limit(cmd_parms* cmd, void*, const char* text) {
    return set_limit(cmd, text, &ServerConfig::time_limit,
                     "KvTimeLimit takes a number of seconds, 0 or more (0: no limit)");
}

static const char* kv_set_memory_limit(cmd_parms* cmd, void*, const char* text) {
    return set_limit(cmd, text, &ServerConfig::memory_limit,
                     "KvMemoryLimit takes a number of megabytes, 0 or more (0: no limit)");
}

const command_rec kv_commands[] = {
    AP_INIT_TAKE1("KvTimeLimit", reinterpret_cast<cmd_func>(reinterpret_cast<void (*)()>(kv_set_time_limit)), nullptr, RSRC_CONF,
                  "seconds a script may run (default 30, 0 = no limit)"),
    AP_INIT_TAKE1("KvMemoryLimit", reinterpret_cast<cmd_func>(reinterpret_cast<void (*)()>(kv_set_memory_limit)), nullptr, RSRC_CONF,
                  "megabytes a script's values may hold (default 256, 0 = no limit)"),
    {nullptr, {nullptr}, nullptr, 0, RAW_ARGS, nullptr},
};

static void kv_register_hooks(apr_pool_t*) {
    ap_hook_handler(kv_method_handler, nullptr, nullptr, APR_HOOK_LAST);
}

}  // extern "C"
