// The toolkit's floor for the start-up benchmark: a bare frame with the same
// toolkit and no script engine, closing itself like startup.kvs.
#include <wx/wx.h>

class BareApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare frame bench");
        frame->Show();
        auto* timer = new wxTimer();
        timer->Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxTheApp->ExitMainLoop(); });
        timer->StartOnce(300);
        return true;
    }
};

wxIMPLEMENT_APP(BareApp);
