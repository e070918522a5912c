#include "my_static_text.h"

#include <wx/dcclient.h>

// clang-format off
wxBEGIN_EVENT_TABLE(myStaticText, wxStaticText)
    EVT_PAINT(myStaticText::dispatchPaint)
wxEND_EVENT_TABLE()
// clang-format on

myStaticText::myStaticText(wxWindow* parent, const wxString& text, long alignment)
    : wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, alignment,
                   "staticText")
{
}

// The text from the top-left corner, in the label's font and colours, its
// background left as the parent painted it. (Under GTK a label is a native
// widget that draws itself and gets no paint events; there the label shows
// its text in the parent's colours, which it was given when it was made.)
void myStaticText::OnPaint(wxPaintEvent&)
{
    wxPaintDC context(this);
    context.SetFont(GetFont());
    context.SetTextForeground(GetForegroundColour());
    context.SetTextBackground(GetBackgroundColour());
    context.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    context.DrawText(GetLabel(), 0, 0);
}
