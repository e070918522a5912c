// The frame's menu bar, tool bar and status bar, and the menu bar's item
// methods (check, enable, label).
#include <string>
#include <vector>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "gui_handlers.h"
#include "image_handlers.h"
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

wxString textArgument(EngineContext ctx, ScriptValue* argv, int index)
{
    return wxFromScript(argumentText(ctx, argv, index).c_str());
}

// A menu's title or an item's label as the toolkit takes it: an empty text
// becomes a blank, because the toolkit refuses (asserts on) an empty title
// and an empty label of an item of its own numbering, and would leave such
// a menu out of the bar.
wxString menuText(const wxString& text)
{
    return text.empty() ? wxString(" ") : text;
}

// A fresh identifier from the toolkit's generator, unique in the program.
int newIdentifier()
{
    return wxWindow::NewControlId();
}

void appendIdentifier(ScriptValue result, int32_t& position, int identifier)
{
    api_set_array_object(nullptr, result, std::to_string(position++).c_str(),
                         api_create_integer(nullptr, identifier));
}

}  // namespace

ScriptValue frame_menubar(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    myFrame* frame = receiverFrame(ctx, argv);
    wxMenuBar* bar = frame->GetMenuBar();
    if (!bar) {
        bar = new wxMenuBar();
        frame->SetMenuBar(bar);
    }
    if (argc == 1)
        return wrapWindow(ctx, bar, TagMenuBar);

    auto* top = new wxMenu();
    bar->Append(top, menuText(textArgument(ctx, argv, 1)));
    ScriptValue result = api_create_array(ctx, argc - 2);
    int32_t position = 0;
    wxMenu* submenu = nullptr;
    bool checkMode = false, radioMode = false;
    for (int i = 2; i < argc; ++i) {
        const std::string text = argumentText(ctx, argv, i);
        const char marker = text.empty() ? '\0' : text[0];
        wxMenu* target = submenu ? submenu : top;
        switch (marker) {
        case '<':
            if (!submenu)
                api_input_error(ctx);
            submenu = nullptr;
            break;
        case '>':
            if (i == argc - 1 || submenu)
                api_input_error(ctx);
            submenu = new wxMenu();
            top->AppendSubMenu(submenu, menuText(textArgument(ctx, argv, ++i)));
            break;
        case '@':
            radioMode = !radioMode;
            checkMode = false;
            break;
        case '^':
            checkMode = !checkMode;
            radioMode = false;
            break;
        case '_':
            target->AppendSeparator();
            checkMode = radioMode = false;
            break;
        default: {
            const int identifier = newIdentifier();
            appendIdentifier(result, position, identifier);
            const wxItemKind kind = checkMode ? wxITEM_CHECK : radioMode ? wxITEM_RADIO : wxITEM_NORMAL;
            target->Append(identifier, menuText(wxFromScript(text.c_str())), wxString(), kind);
        }
        }
    }
    return result;
}

ScriptValue frame_toolbar(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    myFrame* frame = receiverFrame(ctx, argv);
    // The toolkit refuses (asserts on) a second tool bar: the old one goes
    // first.
    if (wxToolBar* old = frame->GetToolBar()) {
        frame->SetToolBar(nullptr);
        old->Destroy();
    }
    wxToolBar* bar = frame->CreateToolBar(wxTB_DEFAULT_STYLE, wxID_ANY, "toolbar");
    ScriptValue result = api_create_array(ctx, argc / 2);
    int32_t position = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string image = argumentText(ctx, argv, i);
        if (image == "|") {
            bar->AddSeparator();
            continue;
        }
        registerIconImageHandlers();
        wxImage picture;
        {
            wxLogNull quiet;  // reported to the script below, not in a pop-up
            picture.LoadFile(wxFromScript(image.c_str()), wxBITMAP_TYPE_ANY);
        }
        if (!picture.IsOk())
            api_runtime_error(ctx, "unsupported image type");
        const int identifier = newIdentifier();
        appendIdentifier(result, position, identifier);
        bar->AddTool(identifier, wxString(), wxBitmap(picture), textArgument(ctx, argv, i + 1));
    }
    bar->Realize();
    return result;
}

ScriptValue frame_statusbar(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    myFrame* frame = receiverFrame(ctx, argv);
    if (argc >= 3) {
        wxStatusBar* bar = frame->GetStatusBar();
        const int64_t field = api_get_integer(ctx, argv[1]) + 1;
        // Field 0 is the hidden one; a field outside the bar changes nothing.
        if (bar && field >= 1 && field < bar->GetFieldsCount())
            bar->SetStatusText(textArgument(ctx, argv, 2), static_cast<int>(field));
        return nullptr;
    }
    int64_t fields = api_get_integer(ctx, argv[1]);
    fields = fields < 1 ? 1 : fields > 10 ? 10 : fields;
    // As with tool bars, the old status bar goes before a new one is made.
    if (wxStatusBar* old = frame->GetStatusBar()) {
        frame->SetStatusBar(nullptr);
        old->Destroy();
    }
    wxStatusBar* bar = frame->CreateStatusBar(static_cast<int>(fields) + 1, wxSTB_DEFAULT_STYLE, 0,
                                              "status_line");
    std::vector<int> widths(static_cast<size_t>(fields) + 1, -1);
    widths[0] = 0;
    bar->SetStatusWidths(static_cast<int>(widths.size()), widths.data());
    return nullptr;
}

// ---- menu-bar items

namespace {

// The menu bar's item of argument 1; null for an identifier that names no
// item (the toolkit asserts on those).
wxMenuItem* menuItem(EngineContext ctx, ScriptValue* argv)
{
    return liveWindowAs<wxMenuBar>(ctx, argv, 0, TagMenuBar)->FindItem(integerArgument(ctx, argv, 1));
}

}  // namespace

ScriptValue menubar_check(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    wxMenuItem* item = menuItem(ctx, argv);
    if (item && item->IsCheckable())
        item->Check(api_get_integer(ctx, argv[2]) != 0);
    return nullptr;
}

ScriptValue menubar_enable(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 3)
        api_input_error(ctx);
    if (wxMenuItem* item = menuItem(ctx, argv))
        item->Enable(api_get_integer(ctx, argv[2]) != 0);
    return nullptr;
}

ScriptValue menubar_label(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxMenuItem* item = menuItem(ctx, argv);
    const wxString label = item ? item->GetItemLabel() : wxString();
    return api_create_string(ctx, scriptFromWx(label).c_str());
}
