// The eight global script functions of kvw.
#include <string>
#include <wx/app.h>
#include <wx/gdicmn.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "gui_handlers.h"
#include "message_box.h"
#include "my_frame.h"
#include "script_path.h"
#include "script_values.h"
#include "type_tags.h"
#include "utf8_text.h"
#include "window_registry.h"

ScriptValue global_wxmsg(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    const std::string text = argumentText(ctx, argv, 0);
    showMessageBox(wxFromScript(text.c_str()), MessageIcon::information);
    return nullptr;
}

ScriptValue global_wxframe(EngineContext ctx, int32_t, ScriptValue*)
{
    myFrame* frame = myFrame::mainFrame();
    return frame ? wrapObject(ctx, frame, TagFrame) : nullptr;
}

ScriptValue global_wxcast(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    // Only this program's window values may be cast: anything else (a native
    // handle, a sizer, another module's object) is not a window, and window
    // methods on it would write over foreign memory.
    if (!api_is_user(argv[0]) || !isWindowTag(api_get_type(argv[0])))
        api_runtime_error(ctx, "wxcast: the value is not a window");
    return wrapWindow(ctx, liveWindow(ctx, argv, 0, api_get_type(argv[0])), TagWindow);
}

ScriptValue global_wxactive(EngineContext ctx, int32_t, ScriptValue*)
{
    return api_create_integer(ctx, wxTheApp && wxTheApp->IsActive() ? 1 : 0);
}

ScriptValue global_wxsize(EngineContext ctx, int32_t, ScriptValue*)
{
    int width = 0, height = 0;
    wxDisplaySize(&width, &height);
    return integerPair(ctx, width, height);
}

ScriptValue global_wxexit(EngineContext, int32_t, ScriptValue*)
{
    // Ends the main loop only once it runs: during the script's top level
    // there is none yet, and the frame is still shown afterwards.
    if (wxTheApp)
        wxTheApp->ExitMainLoop();
    return nullptr;
}

ScriptValue global_wxexec(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    const std::string command = argumentText(ctx, argv, 0);
    // A command of nothing but blanks names no program: the toolkit would
    // only assert.
    if (command.find_first_not_of(" \t\r\n") == std::string::npos)
        return nullptr;
    wxExecute(wxFromScript(command.c_str()), wxEXEC_ASYNC);
    return nullptr;
}

ScriptValue global_wxsplit(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    const SplitPathParts split = splitScriptPath(argumentText(ctx, argv, 0));
    const std::string parts[3] = {split.folder, split.name, split.extension};
    const char* names[3] = {"path", "name", "ext"};
    const char* positions[3] = {"0", "1", "2"};
    ScriptValue result = api_create_array(ctx, 6);
    for (int i = 0; i < 3; ++i) {
        api_set_array_object(ctx, result, names[i], api_create_string(nullptr, parts[i].c_str()));
        api_set_array_object(ctx, result, positions[i], api_create_string(nullptr, parts[i].c_str()));
    }
    return result;
}
