// The application object: creates the main frame, runs the script file once
// to build the interface, then lets the toolkit's event loop run.
#pragma once

#include <wx/app.h>

#include "kvlib.h"

class myApp : public wxApp {
public:
    myApp();
    ~myApp() override;
    bool OnInit() override;

private:
    // Null until a parse succeeds; deleted after the frame, so the frame's
    // "exit" call still reaches a living script.
    ScriptModule scriptModule_ = nullptr;
};

wxDECLARE_APP(myApp);
