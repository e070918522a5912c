// The HTML window: its creator and the methods load and font.
#include <climits>
#include <cmath>
#include <wx/html/htmlwin.h>
#include <wx/log.h>

#include "gui_handlers.h"
#include "scroll_room.h"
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
    wxWindow* parent = liveParentWindow(ctx, argv, 0);
    auto* html = new wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxHW_SCROLLBAR_AUTO, "htmlWindow");
    keepScrollBarRoom(html);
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
    // The toolkit refuses (asserts on) sizes below 1 point, and the text
    // renderer counts a size in 1/1024 points in an int: sizes outside those
    // bounds leave the page's fonts as they are.
    if (!(n >= 1 && n * 2.2 * 1024 <= INT_MAX))
        return nullptr;
    // Tenths in integers: 45 x 1.4 is 63 points, not the 62.99... of the
    // binary product.
    static const int tenths[7] = {10, 12, 14, 16, 18, 20, 22};
    int sizes[7];
    for (int i = 0; i < 7; ++i)
        sizes[i] = static_cast<int>(std::trunc(n * tenths[i] / 10));
    html->SetFonts(wxString(), wxString(), sizes);
    return nullptr;
}
