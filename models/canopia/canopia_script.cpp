// Script functions of the canopia module: the constructor `canopia` and the
// methods `__set`, `__get`, `nee` and `see` of its parameter object.
#include <cstdint>
#include <string>

#include "canopia_checks.h"
#include "canopia_model.h"
#include "canopia_params.h"
#include "kvlib.h"

namespace {

constexpr TypeTag kCanopiaTag = 0x43414E4F;  // 'CANO'

void destroyParams(void* object) {
    delete static_cast<CanopiaParams*>(object);
}

CanopiaParams& paramsOf(EngineContext ctx, ScriptValue value) {
    return *static_cast<CanopiaParams*>(api_get_user(ctx, value, kCanopiaTag));
}

// The named parameter, or the help text and an input error.
double& parameterNamed(EngineContext ctx, CanopiaParams& params, ScriptValue name) {
    double* slot = findParameter(params, api_get_string(ctx, name));
    if (slot == nullptr) {
        printParameterHelp();
        api_input_error(ctx);
    }
    return *slot;
}

// The doubles of a script buffer that must hold `count` of them; a buffer
// whose length the engine does not know, or that is too short, is refused.
double* doublesOf(EngineContext ctx, ScriptValue buffer, int64_t count) {
    const int64_t bytes = api_get_length(buffer);
    if (bytes <= 0 || count > bytes / static_cast<int64_t>(sizeof(double))) api_input_error(ctx);
    double* data = static_cast<double*>(api_get_ptr(ctx, buffer));
    if (data == nullptr) api_input_error(ctx);
    return data;
}

// Fails the call with a check's message; does nothing for an empty one.
void refuse(EngineContext ctx, const std::string& why) {
    if (!why.empty()) api_runtime_error(ctx, why.c_str());
}

// The element count of a buffer form: 0 does nothing, below 0 is refused.
int64_t countOf(EngineContext ctx, ScriptValue value) {
    const int64_t count = api_get_integer(ctx, value);
    if (count < 0) refuse(ctx, "count must be >= 0, got " + std::to_string(count));
    return count;
}

// A driver check's refusal with the element named; the place is written
// only once a check fails, not for every element that passes.
void refuseAtElement(EngineContext ctx, const std::string& why, int64_t i) {
    if (!why.empty()) refuse(ctx, why + " at element " + std::to_string(i));
}

extern "C" ScriptValue canopia_new(EngineContext ctx, int32_t, ScriptValue*) {
    return api_create_user(ctx, new CanopiaParams(), 0, destroyParams, kCanopiaTag);
}

// obj.__set(name, value)
extern "C" ScriptValue canopia_set(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    if (argc < 3) api_input_error(ctx);
    CanopiaParams& params = paramsOf(ctx, argv[0]);
    double& slot = parameterNamed(ctx, params, argv[1]);
    slot = api_get_number(ctx, argv[2]);
    return nullptr;
}

// obj.__get(name)
extern "C" ScriptValue canopia_get(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    if (argc < 2) api_input_error(ctx);
    CanopiaParams& params = paramsOf(ctx, argv[0]);
    return api_create_real(ctx, parameterNamed(ctx, params, argv[1]));
}

// obj.nee(T, PAR, VPD, wind) or obj.nee(out, T, PAR, VPD, wind, count)
extern "C" ScriptValue canopia_nee(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    if (argc < 5) api_input_error(ctx);
    CanopiaParams& params = paramsOf(ctx, argv[0]);
    if (api_is_number(argv[1])) {
        const double T = api_get_number(ctx, argv[1]), PAR = api_get_number(ctx, argv[2]),
                     VPD = api_get_number(ctx, argv[3]), wind = api_get_number(ctx, argv[4]);
        refuse(ctx, checkCanopiaParams(params));
        refuse(ctx, checkCanopiaDrivers(params, T, PAR, VPD, wind, ""));
        return api_create_real(ctx, netExchange(params, T, PAR, VPD, wind));
    }
    if (argc < 7) api_input_error(ctx);
    const int64_t count = countOf(ctx, argv[6]);
    if (count == 0) return nullptr;
    double* out = doublesOf(ctx, argv[1], count);
    const double* T = doublesOf(ctx, argv[2], count);
    const double* PAR = doublesOf(ctx, argv[3], count);
    const double* VPD = doublesOf(ctx, argv[4], count);
    const double* wind = doublesOf(ctx, argv[5], count);
    // Every element is checked before any output is written.
    refuse(ctx, checkCanopiaParams(params));
    for (int64_t i = 0; i < count; ++i)
        refuseAtElement(ctx, checkCanopiaDrivers(params, T[i], PAR[i], VPD[i], wind[i], ""), i);
    for (int64_t i = 0; i < count; ++i) out[i] = netExchange(params, T[i], PAR[i], VPD[i], wind[i]);
    return nullptr;
}

// obj.see(T, PAR) or obj.see(out, T, PAR, count)
extern "C" ScriptValue canopia_see(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    if (argc < 3) api_input_error(ctx);
    CanopiaParams& params = paramsOf(ctx, argv[0]);
    if (api_is_number(argv[1])) {
        const double T = api_get_number(ctx, argv[1]), PAR = api_get_number(ctx, argv[2]);
        refuse(ctx, checkCanopiaParams(params));
        refuse(ctx, checkCanopiaLightDrivers(params, T, PAR, ""));
        return api_create_real(ctx, lightResponseExchange(params, T, PAR));
    }
    if (argc < 5) api_input_error(ctx);
    const int64_t count = countOf(ctx, argv[4]);
    if (count == 0) return nullptr;
    double* out = doublesOf(ctx, argv[1], count);
    const double* T = doublesOf(ctx, argv[2], count);
    const double* PAR = doublesOf(ctx, argv[3], count);
    refuse(ctx, checkCanopiaParams(params));
    for (int64_t i = 0; i < count; ++i)
        refuseAtElement(ctx, checkCanopiaLightDrivers(params, T[i], PAR[i], ""), i);
    for (int64_t i = 0; i < count; ++i) out[i] = lightResponseExchange(params, T[i], PAR[i]);
    return nullptr;
}

struct Registration {
    Registration() {
        api_add_primitive("canopia", 0, canopia_new);
        api_add_primitive("__set", kCanopiaTag, canopia_set);
        api_add_primitive("__get", kCanopiaTag, canopia_get);
        api_add_primitive("nee", kCanopiaTag, canopia_nee);
        api_add_primitive("see", kCanopiaTag, canopia_see);
    }
} registration;

}  // namespace
