// Methods of the main frame: timer, title, icon, size, push, pop, update, evth.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <wx/icon.h>
#include <wx/log.h>

#include "gui_handlers.h"
#include "my_frame.h"
#include "script_values.h"
#include "type_tags.h"
#include "utf8_text.h"
#include "window_registry.h"

namespace {

myFrame* receiverFrame(EngineContext ctx, ScriptValue* argv)
{
    return static_cast<myFrame*>(api_get_user(ctx, argv[0], TagFrame));
}

// The window to park or bring back. A top-level window (the frame itself,
// cast to a window) cannot become a child of the parking window or of the
// frame, and the frame's own bars stay where the frame put them: both are
// refused. So is a notebook's page or a splitter's pane, which its notebook
// or splitter would go on using wherever it went.
wxWindow* movableWindow(EngineContext ctx, ScriptValue* argv)
{
    wxWindow* window = liveWindow(ctx, argv, 1, TagWindow);
    if (window->IsTopLevel() || isFrameBar(window))
        api_input_error(ctx);
    refusePageOrPane(ctx, window);
    return window;
}

}  // namespace

ScriptValue frame_timer(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    myFrame* frame = receiverFrame(ctx, argv);
    const int64_t milliseconds = api_get_integer(ctx, argv[1]);
    if (milliseconds > 0)
        frame->frameTimer().Start(static_cast<int>(std::min<int64_t>(milliseconds, INT_MAX)));
    else
        frame->frameTimer().Stop();
    return nullptr;
}

ScriptValue frame_title(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    myFrame* frame = receiverFrame(ctx, argv);
    const std::string title = argumentText(ctx, argv, 1);
    frame->SetTitle(wxFromScript(title.c_str()));
    return nullptr;
}

ScriptValue frame_icon(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    myFrame* frame = receiverFrame(ctx, argv);
    const wxString file = wxFromScript(argumentText(ctx, argv, 1).c_str());
    const wxBitmapType iconTypes[] = {wxBITMAP_TYPE_ICO, wxBITMAP_TYPE_GIF, wxBITMAP_TYPE_XPM,
                                      wxBITMAP_TYPE_XBM};
    wxIcon icon;
    {
        wxLogNull quiet;  // a failed load is reported below, not in a pop-up
        for (wxBitmapType type : iconTypes)
            if (icon.LoadFile(file, type) && icon.IsOk())
                break;
    }
    if (!icon.IsOk())
        api_runtime_error(ctx, "unsupported icon type");
    frame->SetIcon(icon);
    return nullptr;
}

ScriptValue frame_size(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    myFrame* frame = receiverFrame(ctx, argv);
    const int64_t n = api_get_integer(ctx, argv[1]);
    if (n < 0) {
        frame->ShowFullScreen(true, wxFULLSCREEN_ALL);
        return nullptr;
    }
    // Restoring or maximising leaves full-screen mode first: the window
    // manager keeps a full-screen frame full screen whatever else it is told.
    if (frame->IsFullScreen())
        frame->ShowFullScreen(false);
    frame->Maximize(n > 0);
    return nullptr;
}

ScriptValue frame_push(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    myFrame* frame = receiverFrame(ctx, argv);
    wxWindow* window = movableWindow(ctx, argv);
    window->Reparent(frame->parkingWindow());
    window->Hide();
    return nullptr;
}

ScriptValue frame_pop(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    myFrame* frame = receiverFrame(ctx, argv);
    wxWindow* window = movableWindow(ctx, argv);
    window->Reparent(frame);
    window->Show();
    return nullptr;
}

ScriptValue frame_update(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    receiverFrame(ctx, argv)->Update();
    return nullptr;
}

ScriptValue frame_evth(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    myFrame* frame = receiverFrame(ctx, argv);
    const std::string name = argumentText(ctx, argv, 1);
    ScriptFunction handler = api_get_func(ctx, name.c_str());
    // The frame then has no handler: no more events, no "exit". Say why,
    // since nothing else would.
    if (!handler)
        std::fprintf(stderr, "kvw: evth: '%s' is not a function of the script; frame events go nowhere\n",
                     name.c_str());
    frame->setFrameHandler(ctx, handler);
    return nullptr;
}
