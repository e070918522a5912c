// kvwtest: a test-only plug-in that a kvw test script imports to act as the
// person in front of the screen (drop files, click, press keys, close) and to
// look at windows the way the tests need (rectangles, parents, children,
// icons, window-manager state through xprop).
//
// It trusts its callers: every window argument must be a value that kvw made
// for a toolkit window.
#include <array>
#include <map>
#include <vector>
#include <cstdio>
#include <string>
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/html/htmlwin.h>
#include <wx/html/winpars.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/splitter.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "font_codes.h"
#include "kvlib.h"
#include "object_record.h"
#include "slider_styles.h"
#include "type_tags.h"
#include "utf8_text.h"

namespace {

wxWindow* windowArgument(EngineContext ctx, ScriptValue* argv, int index)
{
    if (!api_is_user(argv[index]) || !isWindowTag(api_get_type(argv[index])))
        api_runtime_error(ctx, "kvwtest: not a window value");
    // The main frame's own values hold the frame; every other value a record.
    if (api_get_type(argv[index]) == TagFrame)
        return static_cast<wxWindow*>(api_get_ptr(ctx, argv[index]));
    auto* window = static_cast<wxWindow*>(recordObject(ctx, argv[index]));
    if (!window)
        api_runtime_error(ctx, "kvwtest: the window no longer exists");
    return window;
}

// Argument 0 as the window class the test function works on; any other
// window fails the run with `refusal`.
template <class Window>
Window* windowArgumentAs(EngineContext ctx, ScriptValue* argv, const char* refusal)
{
    auto* window = wxDynamicCast(windowArgument(ctx, argv, 0), Window);
    if (!window)
        api_runtime_error(ctx, refusal);
    return window;
}

// Made by kvw itself, so that it compares equal to kvw's own values over
// the window and kvw's methods take it.
ScriptValue windowValue(EngineContext ctx, wxWindow* window)
{
    return window ? kvw_window_value(ctx, window, TagWindow) : nullptr;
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
    wxFrame* frame = windowArgumentAs<wxFrame>(ctx, argv, "kvwtest: not a frame");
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
    auto* slider = windowArgumentAs<wxSlider>(ctx, argv, "kvwtest: not a slider");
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
    api_get_user(ctx, argv[index], TagSizer);
    auto* sizer = static_cast<wxSizer*>(recordObject(ctx, argv[index]));
    if (!sizer)
        api_runtime_error(ctx, "kvwtest: the sizer no longer exists");
    return sizer;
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
    auto* splitter = windowArgumentAs<wxSplitterWindow>(ctx, argv, "kvwtest: not a splitter");
    const int mode = !splitter->IsSplit() ? 0 : splitter->GetSplitMode() == wxSPLIT_HORIZONTAL ? 1 : 2;
    return integers(ctx, {mode, splitter->GetMinimumPaneSize(), splitter->GetSashPosition()});
}

// user_notebook(notebook): [pages, selected page].
ScriptValue user_notebook(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    auto* notebook = windowArgumentAs<wxNotebook>(ctx, argv, "kvwtest: not a notebook");
    return integers(ctx, {static_cast<long long>(notebook->GetPageCount()), notebook->GetSelection()});
}

// user_frame_state(frame): [full screen, maximised].
ScriptValue user_frame_state(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    auto* frame = windowArgumentAs<wxFrame>(ctx, argv, "kvwtest: not a frame");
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

// user_event(window, kind, id): a command event of the kind ("menu",
// "combo" or "button") with that identifier, sent to the window as the
// toolkit sends it.
ScriptValue user_event(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    wxWindow* window = windowArgument(ctx, argv, 0);
    const std::string kind = api_get_string(ctx, argv[1]);
    const wxEventType type = kind == "combo" ? wxEVT_COMBOBOX : kind == "button" ? wxEVT_BUTTON : wxEVT_MENU;
    wxCommandEvent event(type, static_cast<int>(api_get_integer(ctx, argv[2])));
    event.SetEventObject(window);
    window->HandleWindowEvent(event);
    return nullptr;
}

// user_clicks(button): how many clicks the button has made since the first
// call of this function on it.
ScriptValue user_clicks(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    static std::map<wxWindow*, int> clicks;
    wxWindow* button = windowArgument(ctx, argv, 0);
    if (!clicks.count(button)) {
        clicks[button] = 0;
        button->Bind(wxEVT_BUTTON, [button](wxCommandEvent& event) {
            ++clicks[button];
            event.Skip();
        });
    }
    return api_create_integer(ctx, clicks[button]);
}

// user_mouse(kind, x, y [, x2, y2]): moves the pointer to (x, y) on the
// screen, then 1 clicks, 2 double-clicks, 3 clicks the right button, 5
// drags with the left button to (x2, y2) (0 only moves).
ScriptValue user_mouse(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    wxUIActionSimulator user;
    user.MouseMove(static_cast<long>(api_get_integer(ctx, argv[1])),
                   static_cast<long>(api_get_integer(ctx, argv[2])));
    const int64_t kind = api_get_integer(ctx, argv[0]);
    if (kind == 1)
        user.MouseClick();
    else if (kind == 2)
        user.MouseDblClick();
    else if (kind == 3)
        user.MouseClick(wxMOUSE_BTN_RIGHT);
    else if (kind == 5 && argc >= 5) {
        user.MouseDown();
        const long x = static_cast<long>(api_get_integer(ctx, argv[1]));
        const long y = static_cast<long>(api_get_integer(ctx, argv[2]));
        const long x2 = static_cast<long>(api_get_integer(ctx, argv[3]));
        const long y2 = static_cast<long>(api_get_integer(ctx, argv[4]));
        for (int step = 1; step <= 10; ++step) {
            user.MouseMove(x + (x2 - x) * step / 10, y + (y2 - y) * step / 10);
            wxYield();
        }
        user.MouseUp();
    }
    return nullptr;
}

// user_html_sizes(html): the point sizes of the seven HTML font sizes, as
// the page's parser makes its fonts.
ScriptValue user_html_sizes(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    auto* html = windowArgumentAs<wxHtmlWindow>(ctx, argv, "kvwtest: not an HTML window");
    wxHtmlWinParser* parser = html->GetParser();
    // The parser makes fonts only with a drawing context; the window sets
    // its own again before it next lays its page out.
    static wxBitmap canvas(8, 8);
    static wxMemoryDC context(canvas);
    if (!parser->GetDC())
        parser->SetDC(&context);
    const int kept = parser->GetFontSize();
    ScriptValue out = api_create_array(ctx, 7);
    for (int size = 1; size <= 7; ++size) {
        parser->SetFontSize(size);
        api_set_array_object2(ctx, out, size - 1, api_create_integer(nullptr, parser->CreateCurrentFont()->GetPointSize()));
    }
    parser->SetFontSize(kept);
    return out;
}

// user_follow_link(html, address): what a click on a link to the address
// does in the HTML window.
ScriptValue user_follow_link(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    auto* html = windowArgumentAs<wxHtmlWindow>(ctx, argv, "kvwtest: not an HTML window");
    html->OnHTMLLinkClicked(wxHtmlLinkInfo(wxFromScript(api_get_string(ctx, argv[1]))));
    return nullptr;
}

// user_html_page(html): the location of the page the HTML window shows.
ScriptValue user_html_page(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    auto* html = windowArgumentAs<wxHtmlWindow>(ctx, argv, "kvwtest: not an HTML window");
    return api_create_string(ctx, scriptFromWx(html->GetOpenedPage()).c_str());
}

void treeItems(wxTreeCtrl* tree, const wxTreeItemId& item, const std::string& prefix, ScriptValue out,
               EngineContext ctx)
{
    const std::string path = prefix + scriptFromWx(tree->GetItemText(item));
    api_set_array_object2(ctx, out, api_get_array_size(out), api_create_string(nullptr, path.c_str()));
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
         child = tree->GetNextChild(item, cookie))
        treeItems(tree, child, path + "/", out, ctx);
}

// user_tree(tree): the paths of every item, depth first.
ScriptValue user_tree(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    auto* tree = windowArgumentAs<wxTreeCtrl>(ctx, argv, "kvwtest: not a tree");
    ScriptValue out = api_create_array(ctx, 0);
    if (tree->GetRootItem().IsOk())
        treeItems(tree, tree->GetRootItem(), "", out, ctx);
    return out;
}

std::vector<wxTreeItemId> treeOrder(wxTreeCtrl* tree);

// user_tree_images(tree): [images in the list, their width, height, then
// each item's normal and selected image, depth first].
ScriptValue user_tree_images(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    auto* tree = windowArgumentAs<wxTreeCtrl>(ctx, argv, "kvwtest: not a tree");
    wxImageList* list = tree->GetImageList();
    const wxSize size = list ? list->GetSize() : wxSize();
    ScriptValue out = api_create_array(ctx, 0);
    auto add = [&](long long value) {
        api_set_array_object2(ctx, out, api_get_array_size(out), api_create_integer(nullptr, value));
    };
    add(list ? list->GetImageCount() : 0);
    add(size.x);
    add(size.y);
    if (!tree->GetRootItem().IsOk())
        return out;
    for (const wxTreeItemId& item : treeOrder(tree)) {
        add(tree->GetItemImage(item, wxTreeItemIcon_Normal));
        add(tree->GetItemImage(item, wxTreeItemIcon_Selected));
    }
    return out;
}

// The tree's items depth first.
std::vector<wxTreeItemId> treeOrder(wxTreeCtrl* tree)
{
    std::vector<wxTreeItemId> order;
    std::vector<wxTreeItemId> stack{tree->GetRootItem()};
    while (!stack.empty()) {
        wxTreeItemId item = stack.back();
        stack.pop_back();
        order.push_back(item);
        std::vector<wxTreeItemId> children;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie))
            children.push_back(c);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return order;
}

wxTreeCtrl* treeArgument(EngineContext ctx, ScriptValue* argv)
{
    auto* tree = windowArgumentAs<wxTreeCtrl>(ctx, argv, "kvwtest: not a tree");
    return tree;
}

// user_tree_select(tree, n): expands the tree, then selects and focuses the
// n-th item, depth first.
ScriptValue user_tree_select(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxTreeCtrl* tree = treeArgument(ctx, argv);
    const std::vector<wxTreeItemId> order = treeOrder(tree);
    const int64_t wanted = api_get_integer(ctx, argv[1]);
    if (wanted < 0 || wanted >= static_cast<int64_t>(order.size()))
        return nullptr;
    tree->ExpandAll();
    tree->SetFocus();
    tree->SelectItem(order[static_cast<size_t>(wanted)]);
    return nullptr;
}

// user_tree_item_rect(tree, n): the n-th item's label, depth first, as
// [x, y, width, height] on the screen.
ScriptValue user_tree_item_rect(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxTreeCtrl* tree = treeArgument(ctx, argv);
    const std::vector<wxTreeItemId> order = treeOrder(tree);
    const int64_t wanted = api_get_integer(ctx, argv[1]);
    wxRect rect;
    if (wanted < 0 || wanted >= static_cast<int64_t>(order.size())
        || !tree->GetBoundingRect(order[static_cast<size_t>(wanted)], rect, true))
        return integers(ctx, {0, 0, 0, 0});
    const wxPoint at = tree->ClientToScreen(rect.GetPosition());
    return integers(ctx, {at.x, at.y, rect.width, rect.height});
}

// user_grid_select_column(grid, column).
ScriptValue user_grid_select_column(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    auto* grid = windowArgumentAs<wxGrid>(ctx, argv, "kvwtest: not a grid");
    grid->SelectCol(static_cast<int>(api_get_integer(ctx, argv[1])), true);
    return nullptr;
}

// user_grid(grid): [rows, columns, editable, read-only of cell (0,0),
// width of column 0, height of row 0, label of column 0].
ScriptValue user_grid(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    auto* grid = windowArgumentAs<wxGrid>(ctx, argv, "kvwtest: not a grid");
    const bool cell = grid->GetNumberRows() > 0 && grid->GetNumberCols() > 0;
    ScriptValue out = integers(ctx, {grid->GetNumberRows(), grid->GetNumberCols(), grid->IsEditable() ? 1 : 0,
                                     cell && grid->IsReadOnly(0, 0) ? 1 : 0,
                                     grid->GetNumberCols() > 0 ? grid->GetColSize(0) : -1,
                                     grid->GetNumberRows() > 0 ? grid->GetRowSize(0) : -1});
    api_set_array_object(ctx, out, "6",
                         api_create_string(nullptr, grid->GetNumberCols() > 0
                                                        ? scriptFromWx(grid->GetColLabelValue(0)).c_str()
                                                        : ""));
    return out;
}

// user_menu(frame): the frame's menus as text: each top menu's title, then
// its entries ("-" a separator, ">" a submenu, "[ ]" or "[x]" a check item,
// "( )" or "(x)" a radio item, "(disabled)" after a disabled one), nested
// entries indented.
void describeMenu(wxMenu* menu, const std::string& indent, std::string& out)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator()) {
            out += indent + "-\n";
            continue;
        }
        const bool checked = item->IsCheckable() && item->IsChecked();
        std::string mark = item->IsSubMenu() ? "> "
                           : item->GetKind() == wxITEM_CHECK ? (checked ? "[x] " : "[ ] ")
                           : item->GetKind() == wxITEM_RADIO ? (checked ? "(x) " : "( ) ")
                                                             : "";
        out += indent + mark + scriptFromWx(item->GetItemLabelText()) + (item->IsEnabled() ? "" : " (disabled)")
               + "\n";
        if (item->IsSubMenu())
            describeMenu(item->GetSubMenu(), indent + "  ", out);
    }
}
ScriptValue user_menu(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    auto* frame = wxDynamicCast(windowArgument(ctx, argv, 0), wxFrame);
    std::string out;
    if (frame && frame->GetMenuBar())
        for (size_t i = 0; i < frame->GetMenuBar()->GetMenuCount(); ++i) {
            out += scriptFromWx(frame->GetMenuBar()->GetMenuLabelText(i)) + "\n";
            describeMenu(frame->GetMenuBar()->GetMenu(i), "  ", out);
        }
    return api_create_string(ctx, out.c_str());
}

// user_bars(frame): [tools, status fields, text of status field n] with n
// argument 1.
ScriptValue user_bars(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    auto* frame = windowArgumentAs<wxFrame>(ctx, argv, "kvwtest: not a frame");
    wxToolBar* tools = frame->GetToolBar();
    wxStatusBar* status = frame->GetStatusBar();
    const int field = static_cast<int>(api_get_integer(ctx, argv[1]));
    ScriptValue out = integers(ctx, {tools ? static_cast<long long>(tools->GetToolsCount()) : -1,
                                     status ? static_cast<long long>(status->GetFieldsCount()) : -1});
    const bool hasField = status && field >= 0 && field < status->GetFieldsCount();
    api_set_array_object(ctx, out, "2",
                         api_create_string(nullptr, hasField ? scriptFromWx(status->GetStatusText(field)).c_str() : ""));
    return out;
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
        api_add_primitive("user_event", 0, user_event);
        api_add_primitive("user_clicks", 0, user_clicks);
        api_add_primitive("user_mouse", 0, user_mouse);
        api_add_primitive("user_html_sizes", 0, user_html_sizes);
        api_add_primitive("user_follow_link", 0, user_follow_link);
        api_add_primitive("user_html_page", 0, user_html_page);
        api_add_primitive("user_tree", 0, user_tree);
        api_add_primitive("user_tree_images", 0, user_tree_images);
        api_add_primitive("user_tree_select", 0, user_tree_select);
        api_add_primitive("user_tree_item_rect", 0, user_tree_item_rect);
        api_add_primitive("user_grid_select_column", 0, user_grid_select_column);
        api_add_primitive("user_grid", 0, user_grid);
        api_add_primitive("user_menu", 0, user_menu);
        api_add_primitive("user_bars", 0, user_bars);
    }
} registrar;

}  // namespace
