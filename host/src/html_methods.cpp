// The HTML window: its creator and the methods load and font.
#include <cmath>
#include <cstdio>
#include <wx/html/htmlwin.h>
#include <wx/log.h>

#include "font_codes.h"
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

// A clicked link loads its page as `load` does: a page that does not load
// (a missing file, any http:// address) is reported on standard error, not
// in the toolkit's log box.
void followLink(wxHtmlLinkEvent& event)
{
    auto* html = wxDynamicCast(event.GetEventObject(), wxHtmlWindow);
    if (!html)
        return;
    const wxString target = event.GetLinkInfo().GetHref();
    bool loaded = false;
    {
        wxLogNull quiet;
        loaded = !target.empty() && html->LoadPage(target);
    }
    if (!loaded)
        std::fprintf(stderr, "kvw: the link to '%s' does not load\n", scriptFromWx(target).c_str());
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
    html->Bind(wxEVT_HTML_LINK_CLICKED, followLink);
    return wrapWindow(ctx, html, TagHtml);
}

// Integer 1 when the page loaded, 0 when it did not: the toolkit would
// otherwise report the failure in a log window of its own.
ScriptValue html_load(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxHtmlWindow* html = receiverHtml(ctx, argv);
    const wxString location = wxFromScript(argumentText(ctx, argv, 1).c_str());
    if (location.empty())  // names no page; the toolkit would assert
        return api_create_integer(ctx, 0);
    wxLogNull quiet;
    const bool loaded = html->LoadPage(location);
    return api_create_integer(ctx, loaded ? 1 : 0);
}

ScriptValue html_font(EngineContext ctx, int32_t argc, ScriptValue* argv)
{
    if (argc < 2)
        api_input_error(ctx);
    wxHtmlWindow* html = receiverHtml(ctx, argv);
    const double n = api_get_number(ctx, argv[1]);
    // The toolkit refuses (asserts on) sizes below 1 point, and sizes beyond
    // maxFontPoints (the largest of the seven is 2.2 n) do not render: both
    // leave the page's fonts as they are.
    if (!(n >= 1 && n * 2.2 <= maxFontPoints))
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
