// kvwtest: a test-only plug-in that a kvw test script imports to act as the
// person in front of the screen (drop files, click, press keys, close) and to
// look at windows the way the tests need (rectangles, parents, children,
// icons, window-manager state through xprop).
//
// It trusts its callers: every window argument must be a value that kvw made
// for a toolkit window.
#include <array>
#include <cstdio>
#include <string>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "kvlib.h"
#include "type_tags.h"
#include "utf8_text.h"

namespace {

wxWindow* windowArgument(EngineContext ctx, ScriptValue* argv, int index)
{
    if (!api_is_user(argv[index]) || !isWindowTag(api_get_type(argv[index])))
        api_runtime_error(ctx, "kvwtest: not a window value");
    return static_cast<wxWindow*>(api_get_ptr(ctx, argv[index]));
}

ScriptValue windowValue(EngineContext ctx, wxWindow* window)
{
    return window ? api_create_user(ctx, window, 0, nullptr, TagWindow) : nullptr;
}

ScriptValue integers(EngineContext ctx, std::initializer_list<long long> values)
{
    ScriptValue array = api_create_array(ctx, static_cast<int32_t>(values.size()));
    int32_t position = 0;
    for (long long value : values)
        api_set_array_object(ctx, array, std::to_string(position++).c_str(),
                             api_create_integer(nullptr, value));
    return array;
}

// user_drop(frame, paths): the files arrive on the frame as a drop does, on
// the next turn of the event loop.
ScriptValue user_drop(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxWindow* target = windowArgument(ctx, argv, 0);
    const int32_t count = api_get_array_size(argv[1]);
    wxString* files = new wxString[count > 0 ? count : 1];
    for (int32_t i = 0; i < count; ++i)
        files[i] = wxFromScript(api_get_string(ctx, api_get_array_object2(ctx, argv[1], i)));
    // The event takes ownership of the array.
    wxQueueEvent(target, new wxDropFilesEvent(wxEVT_DROP_FILES, count, files));
    return nullptr;
}

// user_click(window): a left click in the middle of the window, through the
// X server.
ScriptValue user_click(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxWindow* window = windowArgument(ctx, argv, 0);
    const wxRect rect = window->GetScreenRect();
    wxUIActionSimulator user;
    user.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    user.MouseClick();
    return nullptr;
}

// user_key(keycode, modifiers): modifiers 1 control, 2 alt, 4 shift.
ScriptValue user_key(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    const int keycode = static_cast<int>(api_get_integer(ctx, argv[0]));
    const int64_t held = argc >= 2 ? api_get_integer(ctx, argv[1]) : 0;
    int modifiers = wxMOD_NONE;
    if (held & 1)
        modifiers |= wxMOD_CONTROL;
    if (held & 2)
        modifiers |= wxMOD_ALT;
    if (held & 4)
        modifiers |= wxMOD_SHIFT;
    wxUIActionSimulator().Char(keycode, modifiers);
    return nullptr;
}

// user_close(window): the close request that the close box sends.
ScriptValue user_close(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    windowArgument(ctx, argv, 0)->Close();
    return nullptr;
}

// user_rect(window): [x, y, width, height] on the screen.
ScriptValue user_rect(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    const wxRect rect = windowArgument(ctx, argv, 0)->GetScreenRect();
    return integers(ctx, {rect.x, rect.y, rect.width, rect.height});
}

// user_shown(window): [shown, shown on screen].
ScriptValue user_shown(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxWindow* window = windowArgument(ctx, argv, 0);
    return integers(ctx, {window->IsShown() ? 1 : 0, window->IsShownOnScreen() ? 1 : 0});
}

ScriptValue user_parent(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    return windowValue(ctx, windowArgument(ctx, argv, 0)->GetParent());
}

// user_children(window): its children in the toolkit's order.
ScriptValue user_children(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    const wxWindowList& children = windowArgument(ctx, argv, 0)->GetChildren();
    ScriptValue array = api_create_array(ctx, static_cast<int32_t>(children.size()));
    int32_t position = 0;
    for (wxWindow* child : children)
        api_set_array_object(ctx, array, std::to_string(position++).c_str(), windowValue(nullptr, child));
    return array;
}

// user_window(parent, name): a new plain child window of that name, for the
// tests that move windows around before the control makers exist.
ScriptValue user_window(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxWindow* parent = windowArgument(ctx, argv, 0);
    wxWindow* child = new wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(50, 40), 0,
                                   wxFromScript(api_get_string(ctx, argv[1])));
    return windowValue(ctx, child);
}

// user_destroy(window): deletes the window now.
ScriptValue user_destroy(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    delete windowArgument(ctx, argv, 0);
    return nullptr;
}

ScriptValue user_label(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    const std::string label = scriptFromWx(windowArgument(ctx, argv, 0)->GetLabel());
    return api_create_string(ctx, label.c_str());
}

// user_icon_size(frame): [width, height] of the frame's icon; [0, 0] for none.
ScriptValue user_icon_size(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxFrame* frame = wxDynamicCast(windowArgument(ctx, argv, 0), wxFrame);
    if (!frame)
        api_runtime_error(ctx, "kvwtest: not a frame");
    // The frame keeps its icons as a bundle; the one set last is its only one.
    const wxIconBundle& icons = frame->GetIcons();
    if (icons.IsEmpty())
        return integers(ctx, {0, 0});
    const wxIcon icon = icons.GetIconByIndex(0);
    return integers(ctx, {icon.GetWidth(), icon.GetHeight()});
}

// user_shell(command): runs it to its end and returns what it printed.
ScriptValue user_shell(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    std::string output;
    if (FILE* pipe = popen(api_get_string(ctx, argv[0]), "r")) {
        std::array<char, 4096> chunk;
        size_t got;
        while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
            output.append(chunk.data(), got);
        pclose(pipe);
    }
    return api_create_string(ctx, output.c_str());
}

// user_fail_assertion(text): a failed toolkit assertion, as the toolkit
// raises on a call it refuses.
ScriptValue user_fail_assertion(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxFAIL_MSG(wxFromScript(api_get_string(ctx, argv[0])));
    return api_create_string(ctx, "carried on");
}

// user_close_later(window, milliseconds): closes the window from a one-shot
// timer of this plug-in, so a script without a frame handler can still end.
class CloseLater : public wxTimer {
public:
    explicit CloseLater(wxWindow* window) : window_(window) {}
    void Notify() override
    {
        window_->Close();
        delete this;
    }

private:
    wxWindow* window_;
};

ScriptValue user_close_later(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxWindow* window = windowArgument(ctx, argv, 0);
    const int64_t milliseconds = api_get_integer(ctx, argv[1]);
    (new CloseLater(window))->StartOnce(static_cast<int>(milliseconds > 0 ? milliseconds : 1));
    return nullptr;
}

struct Registrar {
    Registrar()
    {
        api_add_primitive("user_drop", 0, user_drop);
        api_add_primitive("user_click", 0, user_click);
        api_add_primitive("user_key", 0, user_key);
        api_add_primitive("user_close", 0, user_close);
        api_add_primitive("user_rect", 0, user_rect);
        api_add_primitive("user_shown", 0, user_shown);
        api_add_primitive("user_parent", 0, user_parent);
        api_add_primitive("user_children", 0, user_children);
        api_add_primitive("user_window", 0, user_window);
        api_add_primitive("user_destroy", 0, user_destroy);
        api_add_primitive("user_label", 0, user_label);
        api_add_primitive("user_icon_size", 0, user_icon_size);
        api_add_primitive("user_shell", 0, user_shell);
        api_add_primitive("user_close_later", 0, user_close_later);
        api_add_primitive("user_fail_assertion", 0, user_fail_assertion);
    }
} registrar;

}  // namespace
