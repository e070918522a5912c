#include "my_app.h"

#include <cstdlib>
#include <string>
#include <vector>
#include <wx/msgdlg.h>

#include "assert_handler.h"
#include "icon_resources.h"
#include "my_frame.h"
#include "script_path.h"
#include "utf8_text.h"

wxIMPLEMENT_APP(myApp);

namespace {

void showScriptFailure(const char* message)
{
    wxMessageBox(wxFromScript(message), "Kavla", wxOK | wxICON_ERROR);
}

}  // namespace

myApp::myApp()
{
    installNonBlockingAssertHandler();
}

myApp::~myApp()
{
    if (scriptModule_)
        api_delete_module(scriptModule_);
}

bool myApp::OnInit()
{
    myFrame* frame = new myFrame();
    frame->SetIcon(iconFromResource("sample"));
    SetTopWindow(frame);

    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(scriptFromWx(argv[i]));
    std::vector<const char*> argumentPointers;
    for (const std::string& argument : arguments)
        argumentPointers.push_back(argument.c_str());
    const std::string scriptPath =
        chooseScriptPath(argc, argumentPointers.data(), std::getenv("PATH"));

    char message[KV_MESSAGE_SIZE];
    message[0] = '\0';
    scriptModule_ = api_parse_file(scriptPath.c_str(), message);
    if (!scriptModule_) {
        showScriptFailure(message);
        return false;
    }
    if (api_exec_module(scriptModule_, message) > 0) {
        frame->Show();
        return true;
    }
    showScriptFailure(message);
    return false;
}
