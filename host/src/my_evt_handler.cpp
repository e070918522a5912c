#include "my_evt_handler.h"

#include <wx/window.h>

#include "my_frame.h"

myEvtHandler::myEvtHandler(EngineContext context, ScriptFunction function, wxWindow* window)
    : scriptContext_(context), scriptFunction_(function), window_(window)
{
}

myEvtHandler::~myEvtHandler() = default;

void myEvtHandler::onWindowDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != window_ || !owner_)
        return;
    owner_->retirePushedHandler(this);
}
