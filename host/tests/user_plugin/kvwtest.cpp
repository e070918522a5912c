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
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/splitter.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "font_codes.h"
#include "kvlib.h"
#include "slider_styles.h"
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

// user_style(window): the window's style flags as the toolkit holds them.
ScriptValue user_style(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    return api_create_integer(ctx, windowArgument(ctx, argv, 0)->GetWindowStyleFlag());
}

// user_kind(window): [class name, window name].
ScriptValue user_kind(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxWindow* window = windowArgument(ctx, argv, 0);
    ScriptValue array = api_create_array(ctx, 2);
    api_set_array_object(ctx, array, "0",
                         api_create_string(nullptr, scriptFromWx(window->GetClassInfo()->GetClassName()).c_str()));
    api_set_array_object(ctx, array, "1", api_create_string(nullptr, scriptFromWx(window->GetName()).c_str()));
    return array;
}

// user_slider(slider): [minimum, maximum, tick step, vertical, styles in the
// script's codes].
ScriptValue user_slider(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    auto* slider = wxDynamicCast(windowArgument(ctx, argv, 0), wxSlider);
    if (!slider)
        api_runtime_error(ctx, "kvwtest: not a slider");
    return integers(ctx, {slider->GetMin(), slider->GetMax(), slider->GetTickFreq(),
                          slider->HasFlag(wxSL_VERTICAL) ? 1 : 0,
                          sliderStyleToScript(slider->GetWindowStyleFlag())});
}

// user_items(window): the strings of a combo box or radio box, then, for a
// radio box, its rows and columns as the last two entries.
ScriptValue user_items(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxWindow* window = windowArgument(ctx, argv, 0);
    auto* items = dynamic_cast<wxItemContainerImmutable*>(window);
    if (!items)
        api_runtime_error(ctx, "kvwtest: no items");
    ScriptValue array = api_create_array(ctx, 0);
    for (unsigned i = 0; i < items->GetCount(); ++i)
        api_set_array_object2(ctx, array, static_cast<int32_t>(i),
                              api_create_string(nullptr, scriptFromWx(items->GetString(i)).c_str()));
    if (auto* radio = wxDynamicCast(window, wxRadioBox)) {
        api_set_array_object(ctx, array, "rows", api_create_integer(nullptr, radio->GetRowCount()));
        api_set_array_object(ctx, array, "columns", api_create_integer(nullptr, radio->GetColumnCount()));
    }
    return array;
}

// user_font(window): [point size, family, style, weight (script code),
// underlined].
ScriptValue user_font(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    const wxFont font = windowArgument(ctx, argv, 0)->GetFont();
    return integers(ctx, {font.GetPointSize(), font.GetFamily(), font.GetStyle(),
                          weightToScript(font.GetWeight()), font.GetUnderlined() ? 1 : 0});
}

// user_client_origin(window): the screen position of its client area.
ScriptValue user_client_origin(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    const wxPoint origin = windowArgument(ctx, argv, 0)->ClientToScreen(wxPoint(0, 0));
    return integers(ctx, {origin.x, origin.y});
}

// user_sizer_item(window): [proportion, flags, border] of its item in the
// sizer that lays it out; [] when none does.
ScriptValue user_sizer_item(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxWindow* window = windowArgument(ctx, argv, 0);
    wxSizer* sizer = window->GetContainingSizer();
    wxSizerItem* item = sizer ? sizer->GetItem(window) : nullptr;
    if (!item)
        return api_create_array(ctx, 0);
    return integers(ctx, {item->GetProportion(), item->GetFlag(), item->GetBorder()});
}

wxSizer* sizerArgument(EngineContext ctx, ScriptValue* argv, int index)
{
    return static_cast<wxSizer*>(api_get_user(ctx, argv[index], TagSizer));
}

// user_sizer(sizer): [minimum width, minimum height, items, rows, columns,
// vertical gap, horizontal gap, width, height] (rows to gaps 0 for a sizer
// that is no grid).
ScriptValue user_sizer(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxSizer* sizer = sizerArgument(ctx, argv, 0);
    const wxSize minimum = sizer->GetMinSize();
    auto* grid = dynamic_cast<wxGridSizer*>(sizer);
    return integers(ctx, {minimum.x, minimum.y, static_cast<long long>(sizer->GetItemCount()),
                          grid ? grid->GetRows() : 0, grid ? grid->GetCols() : 0,
                          grid ? grid->GetVGap() : 0, grid ? grid->GetHGap() : 0,
                          sizer->GetSize().x, sizer->GetSize().y});
}

// user_splitter(splitter): [mode (0 unsplit, 1 horizontal, 2 vertical),
// minimum pane size, sash position].
ScriptValue user_splitter(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    auto* splitter = wxDynamicCast(windowArgument(ctx, argv, 0), wxSplitterWindow);
    if (!splitter)
        api_runtime_error(ctx, "kvwtest: not a splitter");
    const int mode = !splitter->IsSplit() ? 0 : splitter->GetSplitMode() == wxSPLIT_HORIZONTAL ? 1 : 2;
    return integers(ctx, {mode, splitter->GetMinimumPaneSize(), splitter->GetSashPosition()});
}

// user_notebook(notebook): [pages, selected page].
ScriptValue user_notebook(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    auto* notebook = wxDynamicCast(windowArgument(ctx, argv, 0), wxNotebook);
    if (!notebook)
        api_runtime_error(ctx, "kvwtest: not a notebook");
    return integers(ctx, {static_cast<long long>(notebook->GetPageCount()), notebook->GetSelection()});
}

// user_frame_state(frame): [full screen, maximised].
ScriptValue user_frame_state(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    auto* frame = wxDynamicCast(windowArgument(ctx, argv, 0), wxFrame);
    if (!frame)
        api_runtime_error(ctx, "kvwtest: not a frame");
    return integers(ctx, {frame->IsFullScreen() ? 1 : 0, frame->IsMaximized() ? 1 : 0});
}

// user_type(text): types the text at the focus, as the keyboard does.
ScriptValue user_type(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxUIActionSimulator().Text(api_get_string(ctx, argv[0]));
    return nullptr;
}

// user_and(a, b): the bits that both integers have (the script language has
// no bit operators).
ScriptValue user_and(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    return api_create_integer(ctx, api_get_integer(ctx, argv[0]) & api_get_integer(ctx, argv[1]));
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
        api_add_primitive("user_style", 0, user_style);
        api_add_primitive("user_kind", 0, user_kind);
        api_add_primitive("user_slider", 0, user_slider);
        api_add_primitive("user_items", 0, user_items);
        api_add_primitive("user_font", 0, user_font);
        api_add_primitive("user_client_origin", 0, user_client_origin);
        api_add_primitive("user_sizer_item", 0, user_sizer_item);
        api_add_primitive("user_sizer", 0, user_sizer);
        api_add_primitive("user_splitter", 0, user_splitter);
        api_add_primitive("user_notebook", 0, user_notebook);
        api_add_primitive("user_frame_state", 0, user_frame_state);
        api_add_primitive("user_type", 0, user_type);
        api_add_primitive("user_and", 0, user_and);
    }
} registrar;

}  // namespace
