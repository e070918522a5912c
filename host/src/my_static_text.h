// A label that paints its own text over its parent's background: the label
// that `statictext` makes when asked for a transparent one.
#pragma once

#include <wx/stattext.h>

class myStaticText : public wxStaticText {
public:
    myStaticText(wxWindow* parent, const wxString& text, long alignment);

    virtual void OnPaint(wxPaintEvent& event);

private:
    void dispatchPaint(wxPaintEvent& event) { OnPaint(event); }

    wxDECLARE_EVENT_TABLE();
};
