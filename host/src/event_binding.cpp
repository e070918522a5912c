// The window method `push`: binds a script function to events of a window.
#include <string>
#include <wx/window.h>

#include "gui_handlers.h"
#include "my_evt_handler.h"
#include "my_frame.h"
#include "script_values.h"
#include "type_tags.h"
#include "window_registry.h"

namespace {

// One argument of identifiers: an integer, or an array of them read by
// position.
void bindIdentifiers(EngineContext ctx, myEvtHandler* handler, ScriptValue value)
{
    // A plain integer is bound by itself, and any other value goes on to be read as an array.
    if (api_is_number(value)) {
        handler->bindCommand(static_cast<int>(api_get_integer(ctx, value)));
        return;
    }
    // A count of zero binds nothing, and no error is raised for it.
    const int32_t count = api_get_array_size(value);
    for (int32_t i = 0; i < count; ++i)
        handler->bindCommand(static_cast<int>(api_get_integer(ctx, api_get_array_object2(ctx, value, i))));
}

}  // namespace

ScriptValue window_push(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    wxWindow* window = liveWindow(ctx, argv, 0, TagWindow);
    const std::string name = argumentText(ctx, argv, 1);
    const std::string kind = argumentText(ctx, argv, 2);
    // These five kinds bind by event type alone. Any other text counts as needing identifiers, so
    // "menu" or "tool" with only three arguments is refused before argv[3] is read.
    const bool needsIdentifiers =
        kind != "key" && kind != "size" && kind != "paint" && kind != "combo" && kind != "mouse";
    if (needsIdentifiers && argc < 4)
        api_input_error(ctx);
    // Checked before the handler is allocated, because the frame is what takes the handler in
    // below.
    myFrame* frame = myFrame::mainFrame();
    if (!frame)
        api_runtime_error(ctx, "push: the main frame is gone");

    auto* handler = new myEvtHandler(ctx, api_get_func(ctx, name.c_str()), window);
    frame->adoptPushedHandler(handler);
    // "menu" takes every argument from 3 on, "tool" only argument 3. Each may be an array, so the
    // one `menubar` or `toolbar` returns, keyed "0", "1" and so on, can be passed whole.
    if (kind == "key")
        handler->bindKeys();
    else if (kind == "size")
        handler->bindSize();
    else if (kind == "paint")
        handler->bindPaint();
    else if (kind == "combo")
        handler->bindCombo();
    else if (kind == "mouse")
        handler->bindMouse();
    else if (kind == "menu")
        for (int i = 3; i < argc; ++i)
            bindIdentifiers(ctx, handler, argv[i]);
    else if (kind == "tool")
        bindIdentifiers(ctx, handler, argv[3]);
    return nullptr;
}
