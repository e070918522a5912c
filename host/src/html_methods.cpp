// The HTML window: its creator and the methods load and font.
#include <wx/html/htmlwin.h>
#include <wx/log.h>

#include "gui_handlers.h"
#include "script_values.h"
#include "type_tags.h"
#include "utf8_text.h"
#include "window_registry.h"

namespace {

wxHtmlWindow* receiverHtml(EngineContext ctx, ScriptValue* argv)
{
    return liveWindowAs<wxHtmlWindow>(ctx, argv, 0, TagHtml);
}

}  // namespace

ScriptValue window_html(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 1)
        api_input_error(ctx);
    wxWindow* parent = liveWindow(ctx, argv, 0, TagWindow);
    auto* html = new wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxHW_SCROLLBAR_AUTO, "htmlWindow");
    return wrapWindow(ctx, html, TagHtml);
}

// Integer 1 when the page loaded, 0 when it did not: the toolkit would
// otherwise report the failure in a log window of its own.
ScriptValue html_load(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxHtmlWindow* html = receiverHtml(ctx, argv);
    wxLogNull quiet;
    const bool loaded = html->LoadPage(wxFromScript(argumentText(ctx, argv, 1).c_str()));
    return api_create_integer(ctx, loaded ? 1 : 0);
}

ScriptValue html_font(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxHtmlWindow* html = receiverHtml(ctx, argv);
    const double n = api_get_number(ctx, argv[1]);
    static const double factors[7] = {1.0, 1.2, 1.4, 1.6, 1.8, 2.0, 2.2};
    int sizes[7];
    for (int i = 0; i < 7; ++i)
        sizes[i] = static_cast<int>(n * factors[i]);  // truncated toward zero
    html->SetFonts(wxString(), wxString(), sizes);
    return nullptr;
}
