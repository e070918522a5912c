// Script functions of the trajectory model: the global airtrak and the
// methods of its model objects.
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "SerialDay.h"
#include "ThrowError.h"
#include "TrajModel.h"
#include "kvlib.h"
#include "script_buffer.h"

namespace {

// Marks a model and its chain of outer models as in use for a run, so that
// a script callback can neither change them nor have them freed under the
// run; a model the script dropped meanwhile is freed when the run ends.
class RunGuard {
public:
    explicit RunGuard(TrajModel* model)
    {
        for (TrajModel* m = model; m; m = m->outer) {
            ++m->busy;
            models.push_back(m);
        }
    }
    ~RunGuard()
    {
        for (TrajModel* m : models) {
            if (--m->busy == 0 && m->destroyPending) delete m;
        }
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

private:
    std::vector<TrajModel*> models;
};

extern "C" void destroyModel(void* object)
{
    if (!object) return;
    TrajModel* model = static_cast<TrajModel*>(object);
    if (model->busy > 0) {
        model->destroyPending = true;
        return;
    }
    delete model;
}

// The callback form of a run's output: the header, the record text, then
// the record floats lent as an untyped value with their count.
void deliverToCallback(TrajModel& model, AirParcel& parcel, const std::string& header)
{
    EngineContext ctx = model.callbackContext;
    ScriptValue text = api_create_string(ctx, header.c_str());
    api_call_func(ctx, model.callbackFunction, 1, &text);
    text = api_create_string(ctx, parcel.recordText.c_str());
    api_call_func(ctx, model.callbackFunction, 1, &text);
    const uint64_t count = parcel.recordValues.size();
    ScriptValue values[2] = {kvlearn::lendValues(ctx, parcel.recordValues.data(), count),
                             api_create_integer(ctx, static_cast<int64_t>(count))};
    // The floats stay the parcel's: the next release empties them, and
    // clear or the model's end frees them. They are lent for this call only,
    // so once it returns the value (and every view the script made over it)
    // spans nothing, and a script that kept it gets the engine's error
    // instead of reaching that memory. The engine takes back the arguments'
    // handles when the call returns, so the value is held to withdraw it.
    ScriptValue lent = api_hold_value(values[0]);
    api_call_func(ctx, model.callbackFunction, 2, values);
    api_set_length(lent, 0);
    api_drop_value(lent);
}

TrajModel* receiver(EngineContext ctx, ScriptValue* argv) { return static_cast<TrajModel*>(api_get_user(ctx, argv[0], kTrajModelTag)); }

int32_t integerArgument(EngineContext ctx, ScriptValue value) { return static_cast<int32_t>(api_get_integer(ctx, value)); }

// Methods that change a model fail while it is running (from a callback).
void refuseWhileRunning(EngineContext ctx, const TrajModel* model, const char* method)
{
    if (model->busy > 0) api_runtime_error2(ctx, method, ": not allowed while the model is running!\n");
}

// Runs a model operation; a failure text thrown below becomes the script's error.
template <typename Operation>
void reportFailures(EngineContext ctx, Operation operation)
{
    const char* failure = nullptr;
    try {
        operation();
    } catch (const char* text) {
        failure = text;
    } catch (const std::exception&) {  // no C++ exception may cross into the engine
        failure = "AIRTRAK exception.";
    }
    if (failure) api_runtime_error(ctx, failure);
}

ScriptValue handleAirtrak(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2) api_input_error(ctx);
    const char* directory = api_get_string(ctx, argv[0]);
    const int32_t resolution = integerArgument(ctx, argv[1]);
    if (!directory) api_input_error(ctx);
    if (std::strlen(directory) > static_cast<size_t>(kDirectoryCapacity))
        api_runtime_error(ctx, "Directory name is too long!\n");
    TrajModel* model = nullptr;
    // The data folder goes through the host's check, and so does each file
    // read in it.
    const kvfile::Opener openFile = kvfile::scriptOpener(ctx);
    reportFailures(ctx, [&] {
        kvfile::File folder(*directory ? directory : ".", KV_OPEN_FOLDER, openFile);
        if (folder.refused()) throwError(folder.message().c_str());
    });
    reportFailures(ctx, [&] { model = new TrajModel(directory, resolution); });
    model->deliverToScript = deliverToCallback;
    model->openFile = openFile;
    model->openOutputFile = kvfile::scriptOutputOpener(ctx);
    if (!TrajModel::validResolution(resolution)) {
        delete model;
        api_runtime_error(ctx, "Bad data time resolution!");
    }
    return api_create_user(ctx, model, 0, destroyModel, kTrajModelTag);
}

ScriptValue handleTime(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 7) api_input_error(ctx);
    TrajModel* model = receiver(ctx, argv);
    int32_t v[6];
    for (int i = 0; i < 6; ++i) v[i] = integerArgument(ctx, argv[i + 1]);
    refuseWhileRunning(ctx, model, "time");
    const double local = serialDay(v[0], v[1], v[2]) + v[3] / 24.0 + v[4] / 1440.0;
    reportFailures(ctx, [&] { model->initialize(local, v[5]); });
    return nullptr;
}

ScriptValue handleJulian(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3) api_input_error(ctx);
    TrajModel* model = receiver(ctx, argv);
    const double day = api_get_real(ctx, argv[1]);
    const int32_t offset = integerArgument(ctx, argv[2]);
    refuseWhileRunning(ctx, model, "julian");
    reportFailures(ctx, [&] { model->initialize(day, offset); });
    return nullptr;
}

ScriptValue handleOutput(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2) api_input_error(ctx);
    TrajModel* model = receiver(ctx, argv);
    const char* name = api_get_string(ctx, argv[1]);
    if (!name) api_input_error(ctx);
    refuseWhileRunning(ctx, model, "output");
    reportFailures(ctx, [&] { model->openOutput(name); });
    return nullptr;
}

ScriptValue handleCallback(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2) api_input_error(ctx);
    TrajModel* model = receiver(ctx, argv);
    const char* name = api_get_string(ctx, argv[1]);
    if (!name) api_input_error(ctx);
    refuseWhileRunning(ctx, model, "callback");
    model->callbackContext = ctx;
    model->callbackFunction = api_get_func(ctx, name);
    return nullptr;
}

ScriptValue handleCtl(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2) api_input_error(ctx);
    TrajModel* model = receiver(ctx, argv);
    const double fraction = api_get_real(ctx, argv[1]);
    if (!(fraction > 0 && fraction < 1)) api_input_error(ctx);
    model->ctl = fraction;
    return nullptr;
}

ScriptValue handleAdd(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 5) api_input_error(ctx);
    TrajModel* model = receiver(ctx, argv);
    const double lon = api_get_number(ctx, argv[1]);
    const double lat = api_get_number(ctx, argv[2]);
    const double height = api_get_number(ctx, argv[3]);
    const bool aboveGround = api_get_integer(ctx, argv[4]) != 0;
    refuseWhileRunning(ctx, model, "add");
    reportFailures(ctx, [&] { model->addParcel(lon, lat, height, aboveGround); });
    return nullptr;
}

ScriptValue handleClear(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1) api_input_error(ctx);
    TrajModel* model = receiver(ctx, argv);
    refuseWhileRunning(ctx, model, "clear");
    model->clearParcels();
    return nullptr;
}

ScriptValue handleIsentropic(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2) api_input_error(ctx);
    TrajModel* model = receiver(ctx, argv);
    const int32_t flag = integerArgument(ctx, argv[1]);
    refuseWhileRunning(ctx, model, "isentropic");
    model->isentropic = flag != 0;
    return nullptr;
}

ScriptValue handleStart(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 5) api_input_error(ctx);
    TrajModel* model = receiver(ctx, argv);
    int32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = integerArgument(ctx, argv[i + 1]);
    // A run re-initialises its outer models and reloads their fields, so no
    // model of the chain may be in another run.
    for (const TrajModel* m = model; m; m = m->outer) refuseWhileRunning(ctx, m, "start");
    const char* failure = nullptr;
    {
        RunGuard guard(model);
        try {
            model->run(v[0], v[1], v[2], v[3]);
        } catch (const char* text) {
            failure = text;
        } catch (const std::exception&) {
            failure = "AIRTRAK exception.";
        }
    }  // the guard frees a model the script dropped during the run
    if (failure) api_runtime_error(ctx, failure);
    return nullptr;
}

ScriptValue handleNest(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2) api_input_error(ctx);
    TrajModel* model = receiver(ctx, argv);
    TrajModel* outerModel = static_cast<TrajModel*>(api_get_user(ctx, argv[1], kTrajModelTag));
    refuseWhileRunning(ctx, model, "nest");
    reportFailures(ctx, [&] { model->setOuterModel(outerModel); });
    return nullptr;
}

ScriptValue handleVname(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3) api_input_error(ctx);
    TrajModel* model = receiver(ctx, argv);
    refuseWhileRunning(ctx, model, "vname");
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* current = api_get_string(ctx, argv[i]);
        const char* replacement = api_get_string(ctx, argv[i + 1]);
        if (!current || !replacement) api_input_error(ctx);
        int slot = kUWND;
        while (slot <= kB && std::strcmp(model->fieldName(slot), current) != 0) ++slot;
        if (slot > kB) {
            for (int s = kUWND; s <= kB; ++s) std::printf("%s\n", model->fieldName(s));
            std::fflush(stdout);
            api_runtime_error2(ctx, current, " is not one of the above names");
        }
        reportFailures(ctx, [&] { model->setFieldName(slot, replacement); });
    }
    return nullptr;
}

struct Registration {
    Registration()
    {
        api_add_primitive("airtrak", 0, handleAirtrak);
        api_add_primitive("time", kTrajModelTag, handleTime);
        api_add_primitive("julian", kTrajModelTag, handleJulian);
        api_add_primitive("output", kTrajModelTag, handleOutput);
        api_add_primitive("callback", kTrajModelTag, handleCallback);
        api_add_primitive("ctl", kTrajModelTag, handleCtl);
        api_add_primitive("add", kTrajModelTag, handleAdd);
        api_add_primitive("clear", kTrajModelTag, handleClear);
        api_add_primitive("isentropic", kTrajModelTag, handleIsentropic);
        api_add_primitive("start", kTrajModelTag, handleStart);
        api_add_primitive("nest", kTrajModelTag, handleNest);
        api_add_primitive("vname", kTrajModelTag, handleVname);
    }
};
const Registration registration;

}  // namespace
