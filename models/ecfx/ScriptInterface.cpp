// Script interface of the site model: the constructor `ecfx` and the
// methods input, initialize and model of its objects. Every event and
// parameter query of the model goes to the one script function named to
// `ecfx`.
#include <string>

#include "Site.h"
#include "kvlib.h"
#include "kvscriptfile.h"
#include "script_buffer.h"

namespace {

constexpr TypeTag kEcfxTag = 0x45434658;  // 'ECFX'

// Passes the site's events and parameter queries to the script function.
class ScriptCallback : public ecfx::SiteCallback {
public:
    ScriptCallback(EngineContext context, ScriptFunction function) : context_(context), function_(function) {}

    bool parameter(const std::string& file, const std::string& key, const std::string& value,
                   const std::string& remark, std::string& replacement) override {
        ScriptValue args[4] = {api_create_string(context_, file.c_str()), api_create_string(context_, key.c_str()),
                               api_create_string(context_, value.c_str()), api_create_string(context_, remark.c_str())};
        const ScriptValue result = api_call_func(context_, function_, 4, args);
        if (result == nullptr || !api_is_string(result)) return false;
        const char* text = api_get_string(context_, result);
        if (text == nullptr) return false;
        replacement = text;
        return true;
    }
    void observed(double* values, int count) override { lend("nee", values, count); }
    void day(int dayOfYear) override {
        ScriptValue args[2] = {api_create_string(context_, "day"), api_create_integer(context_, dayOfYear)};
        api_call_func(context_, function_, 2, args);
    }
    void correlation(double r2) override {
        ScriptValue args[2] = {api_create_string(context_, "r2"), api_create_real(context_, r2)};
        api_call_func(context_, function_, 2, args);
    }
    void modelled(double* values, int count) override { lend("yf", values, count); }

private:
    // The values are the site's and are freed when the call returns; a
    // script that kept the value then finds nothing there. The engine takes
    // back the arguments' handles when the callback returns, so the lent
    // value is held to withdraw it after.
    void lend(const char* event, double* values, int count) {
        ScriptValue args[3] = {api_create_string(context_, event),
                               kvlearn::lendDoubles(context_, values, static_cast<uint64_t>(count)),
                               api_create_integer(context_, count)};
        ScriptValue lent = api_hold_value(args[1]);
        api_call_func(context_, function_, 3, args);
        api_set_length(lent, 0);
        api_drop_value(lent);
    }

    EngineContext context_;
    ScriptFunction function_;
};

extern "C" void ecfxDestroy(void* object) { delete static_cast<ecfx::Site*>(object); }

ecfx::Site* siteOf(EngineContext ctx, ScriptValue value) {
    return static_cast<ecfx::Site*>(api_get_user(ctx, value, kEcfxTag));
}

std::string textOf(EngineContext ctx, ScriptValue value) {
    const char* text = api_get_string(ctx, value);
    if (text == nullptr) api_input_error(ctx);
    return text;
}

// null on success, else the site's error text; a file the host refused
// fails the method with the host's message instead.
ScriptValue resultOf(EngineContext ctx, const ecfx::Site& site, bool ok, const kvfile::Scope& files) {
    files.raiseIfRefused();
    return ok ? nullptr : api_create_string(ctx, site.error.c_str());
}

// ecfx(callback name): a new site model.
extern "C" ScriptValue ecfxNew(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    if (argc < 1) api_input_error(ctx);
    const std::string name = textOf(ctx, argv[0]);
    ScriptFunction function = api_get_func(ctx, name.c_str());
    auto* site = new ecfx::Site();
    site->callback = std::make_unique<ScriptCallback>(ctx, function);
    return api_create_user(ctx, site, 0, ecfxDestroy, kEcfxTag);
}

// input(site, forcing file)
extern "C" ScriptValue ecfxInput(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    if (argc < 2) api_input_error(ctx);
    ecfx::Site* site = siteOf(ctx, argv[0]);
    kvfile::Scope files(ctx);
    const bool ok = site->input(textOf(ctx, argv[1]));
    return resultOf(ctx, *site, ok, files);
}

// initialize(site, directory)
extern "C" ScriptValue ecfxInitialize(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    if (argc < 2) api_input_error(ctx);
    ecfx::Site* site = siteOf(ctx, argv[0]);
    const std::string directory = textOf(ctx, argv[1]);
    kvfile::Scope files(ctx);
    // The folder the model writes into, as well as each file it opens there.
    kvfile::File folder(directory.empty() ? "." : directory, KV_OPEN_OUTPUT_FOLDER);
    files.raiseIfRefused();
    const bool ok = site->initialize(directory);
    return resultOf(ctx, *site, ok, files);
}

// model(site)
extern "C" ScriptValue ecfxModel(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    if (argc < 1) api_input_error(ctx);
    ecfx::Site* site = siteOf(ctx, argv[0]);
    kvfile::Scope files(ctx);
    const bool ok = site->model();
    return resultOf(ctx, *site, ok, files);
}

struct Registration {
    const char* name;
    TypeTag tag;
    PrimitiveHandler handler;
};

constexpr Registration ecfxPrimitives[] = {
    /* 1 */ {"ecfx", 0, ecfxNew},
    /* 2 */ {"input", kEcfxTag, ecfxInput},
    /* 3 */ {"initialize", kEcfxTag, ecfxInitialize},
    /* 4 */ {"model", kEcfxTag, ecfxModel},
};
static_assert(sizeof(ecfxPrimitives) / sizeof(ecfxPrimitives[0]) == 4, "ecfx registers four script functions");

struct EcfxRegister {
    EcfxRegister() {
        for (const Registration& row : ecfxPrimitives) api_add_primitive(row.name, row.tag, row.handler);
    }
};
const EcfxRegister registration;

}  // namespace
