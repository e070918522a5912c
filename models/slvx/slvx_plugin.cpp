// Script interface of the forest model: the constructor `slvx` and the
// methods io, get, set and run of its objects.
#include <string>

#include "SlvxModel.h"
#include "SlvxParameterTable.h"
#include "kvlib.h"
#include "kvscriptfile.h"

namespace {

// Objects, lookups and method registrations all carry this one tag, so the methods registered here
// and modelOf agree on which script values hold a model.
constexpr TypeTag kSlvxTag = 0x534C5658;  // 'SLVX'

// Handed to the engine together with each model in slvx_new. The cast has to name the type
// allocated there, because delete through a wrong type is undefined.
extern "C" void destroySlvx(void* object) { delete static_cast<SlvxModel*>(object); }

SlvxModel* modelOf(EngineContext ctx, ScriptValue value) {
    return static_cast<SlvxModel*>(api_get_user(ctx, value, kSlvxTag));
}

// Finds the table entry whose member pointer and description get and set work with. The last line
// dereferences p, so the code counts on api_runtime_error2 not coming back for an unknown name.
const SlvxParameter& parameterNamed(EngineContext ctx, ScriptValue nameValue) {
    const char* name = api_get_string(ctx, nameValue);
    const SlvxParameter* p = SlvxParameterTable::find(name);
    if (p == nullptr) api_runtime_error2(ctx, "Unexepcted parameter name: ", name ? name : "");
    return *p;
}

// slvx(): a new forest model owned by the script.
extern "C" ScriptValue slvx_new(EngineContext ctx, int32_t, ScriptValue*) {
    SlvxModel* model = new SlvxModel();
    return api_create_user(ctx, model, 0, destroySlvx, kSlvxTag);
}

// io(model, input path, output path)
extern "C" ScriptValue slvx_io(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    if (argc < 3) api_input_error(ctx);
    SlvxModel* model = modelOf(ctx, argv[0]);
    const char* inputPath = api_get_string(ctx, argv[1]);
    const char* outputPath = api_get_string(ctx, argv[2]);
    if (inputPath == nullptr || outputPath == nullptr) api_input_error(ctx);
    kvfile::Scope files(ctx);
    model->openFiles(inputPath, outputPath);
    files.raiseIfRefused();
    return nullptr;
}

// get(model, name): [value, description]
extern "C" ScriptValue slvx_get(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    if (argc < 2) api_input_error(ctx);
    SlvxModel* model = modelOf(ctx, argv[0]);
    const SlvxParameter& p = parameterNamed(ctx, argv[1]);
    ScriptValue result = api_create_array(ctx, 2);
    api_set_array_object(ctx, result, "0", api_create_real(ctx, model->*(p.member)));
    api_set_array_object(ctx, result, "1", api_create_string(ctx, p.description));
    return result;
}

// set(model, name, value)
extern "C" ScriptValue slvx_set(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    if (argc < 3) api_input_error(ctx);
    SlvxModel* model = modelOf(ctx, argv[0]);
    const SlvxParameter& p = parameterNamed(ctx, argv[1]);
    // The number is stored without a range check here, so a script can set related parameters one
    // after another, such as the four allocation fractions, although their sum is off in between.
    model->*(p.member) = api_get_number(ctx, argv[2]);
    return nullptr;
}

// run(model [, callback name])
extern "C" ScriptValue slvx_run(EngineContext ctx, int32_t argc, ScriptValue* argv) {
    if (argc < 1) api_input_error(ctx);
    SlvxModel* model = modelOf(ctx, argv[0]);
    if (argc >= 2) {
        const char* name = api_get_string(ctx, argv[1]);
        if (name == nullptr) api_input_error(ctx);
        // run() takes no arguments, so the callback has to sit in the model's fields before the
        // call.
        model->callbackContext = ctx;
        model->callbackFunction = api_get_func(ctx, name);
    }
    kvfile::Scope files(ctx);
    const std::string failure = model->run();
    // A refused file is raised ahead of the failure text; an empty text means the run succeeded.
    files.raiseIfRefused();
    // A failed callback's own error is pending: the engine raises it on return.
    if (!failure.empty() && !model->callbackFailed) api_runtime_error(ctx, failure.c_str());
    return nullptr;
}

struct SlvxRegistration {
    SlvxRegistration() {
        api_add_primitive("slvx", 0, slvx_new);
        api_add_primitive("io", kSlvxTag, slvx_io);
        api_add_primitive("get", kSlvxTag, slvx_get);
        api_add_primitive("set", kSlvxTag, slvx_set);
        api_add_primitive("run", kSlvxTag, slvx_run);
    }
};
// Its constructor runs during static initialisation, so the primitives are registered without an
// explicit call from elsewhere.
const SlvxRegistration registration;

}  // namespace
