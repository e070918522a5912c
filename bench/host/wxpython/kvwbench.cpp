// A bench-only plug-in: bench_queue(window, id, n) queues n menu commands
// with that identifier on the window; the main loop then dispatches them,
// as it would the commands of a user's menu clicks.
#include <wx/event.h>
#include <wx/window.h>

#include "kvlib.h"
#include "object_record.h"

namespace {

ScriptValue bench_queue(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    auto* window = static_cast<wxWindow*>(recordObject(ctx, argv[0]));
    if (!window)
        api_runtime_error(ctx, "bench_queue: not a window");
    const int id = static_cast<int>(api_get_integer(ctx, argv[1]));
    const int64_t n = api_get_integer(ctx, argv[2]);
    for (int64_t i = 0; i < n; ++i)
        wxQueueEvent(window, new wxCommandEvent(wxEVT_MENU, id));
    return nullptr;
}

struct Registrar {
    Registrar() { api_add_primitive("bench_queue", 0, bench_queue); }
} registrar;

}  // namespace
