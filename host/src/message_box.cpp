#include "message_box.h"

#include <algorithm>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

// A caption as short as "Kavla" would otherwise shrink the box until the
// window manager cuts the caption itself.
constexpr int minimumWidth = 320;
// The share of the screen that a box may take at most, each way.
constexpr double screenShare = 0.8;

}  // namespace

void showMessageBox(const wxString& text, MessageIcon icon)
{
    // The native GTK 3 message dialog draws no icon, so error and information
    // boxes would look alike: this box draws the toolkit's own art.
    wxDialog box(nullptr, wxID_ANY, "Kavla", wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE);
    const wxArtID art = icon == MessageIcon::error ? wxART_ERROR : wxART_INFORMATION;

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(&box, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX)),
             wxSizerFlags().Top().Border(wxALL, 12));

    // The text sits in a scrolled area: a long text scrolls instead of
    // pushing the OK button off the screen (or, longer still, leaving a box
    // too tall to map at all while the program waits for it).
    auto* area = new wxScrolledWindow(&box, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxVSCROLL | wxHSCROLL);
    // Shown as written: a "&" is no mnemonic marker here.
    auto* label = new wxStaticText(area, wxID_ANY, wxControl::EscapeMnemonics(text));
    auto* areaSizer = new wxBoxSizer(wxVERTICAL);
    areaSizer->Add(label, wxSizerFlags().Border(wxRIGHT, 8));
    area->SetSizer(areaSizer);
    area->SetScrollRate(10, 10);

    const wxRect screen = wxDisplay(static_cast<unsigned>(0)).GetClientArea();
    const wxSize textSize = label->GetBestSize() + wxSize(24, 8);
    const int reserved = 140;  // icon, borders, button row and caption
    const wxSize areaSize(std::min(textSize.x, int(screen.width * screenShare) - 80),
                          std::min(textSize.y, int(screen.height * screenShare) - reserved));
    area->SetMinSize(areaSize);
    row->Add(area, wxSizerFlags(1).Expand().Border(wxTOP | wxRIGHT | wxBOTTOM, 12));

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, wxSizerFlags(1).Expand());
    column->Add(box.CreateStdDialogButtonSizer(wxOK), wxSizerFlags().Expand().Border(wxALL, 10));
    box.SetSizerAndFit(column);
    const wxSize fitted = box.GetClientSize();
    box.SetMinClientSize(wxSize(minimumWidth, fitted.y));
    box.SetClientSize(wxSize(std::max(fitted.x, minimumWidth), fitted.y));
    box.SetEscapeId(wxID_OK);
    if (wxWindow* ok = box.FindWindow(wxID_OK)) {
        ok->SetFocus();
        static_cast<wxButton*>(ok)->SetDefault();
    }
    box.CentreOnScreen();
    box.ShowModal();
}
