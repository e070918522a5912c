#include "my_app.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "assert_handler.h"
#include "icon_resources.h"
#include "message_box.h"
#include "my_frame.h"
#include "script_path.h"
#include "utf8_text.h"

wxIMPLEMENT_WX_THEME_SUPPORT;
wxIMPLEMENT_APP_NO_MAIN(myApp);

namespace {

// The command line as the system passed it. File names are bytes; the
// toolkit's own wide copy of the arguments goes through the locale, which
// mangles a UTF-8 name under the C locale and drops a name that is not valid
// in a UTF-8 locale.
std::vector<std::string> commandLine;

void showScriptFailure(const char* message)
{
    showMessageBox(wxFromScript(message), MessageIcon::error);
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

    std::vector<const char*> argumentPointers;
    for (const std::string& argument : commandLine)
        argumentPointers.push_back(argument.c_str());
    const std::string scriptPath = chooseScriptPath(static_cast<int>(argumentPointers.size()),
                                                    argumentPointers.data(), std::getenv("PATH"));

    char message[KV_MESSAGE_SIZE];
    message[0] = '\0';
    scriptModule_ = api_parse_file(scriptPath.c_str(), message);
    if (!scriptModule_) {
        showScriptFailure(message);
        return false;
    }
    if (api_exec_module(scriptModule_, message) > 0) {
        // A client size set explicitly keeps the toolkit from mapping the
        // frame at a guessed size first and correcting it once the window
        // manager tells the size of its decorations: in between the frame
        // was a few pixels big, too small for its tool bar (a GTK critical).
        frame->SetClientSize(frame->GetClientSize());
        frame->Show();
        return true;
    }
    showScriptFailure(message);
    return false;
}

int main(int argc, char** argv)
{
    commandLine.assign(argv, argv + argc);
    wxDISABLE_DEBUG_SUPPORT();
    return wxEntry(argc, argv);
}
