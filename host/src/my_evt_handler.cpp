#include "my_evt_handler.h"

#include <wx/window.h>

#include "my_frame.h"
#include "type_tags.h"
#include "window_registry.h"

myEvtHandler::myEvtHandler(EngineContext context, ScriptFunction function, wxWindow* window)
    : scriptContext_(context), scriptFunction_(function), window_(window)
{
}

// The toolkit drops every connection that names this handler as its
// receiver when the handler dies, so no event reaches it afterwards.
myEvtHandler::~myEvtHandler() = default;

void myEvtHandler::onWindowDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != window_ || !owner_)
        return;
    owner_->retirePushedHandler(this);
}

void myEvtHandler::bindKeys()
{
    window_->Bind(wxEVT_KEY_UP, &myEvtHandler::onKeyEvent, this);
}

void myEvtHandler::bindSize()
{
    window_->Bind(wxEVT_SIZE, &myEvtHandler::onSizeEvent, this);
}

void myEvtHandler::bindPaint()
{
    window_->Bind(wxEVT_PAINT, &myEvtHandler::onPaintEvent, this);
}

void myEvtHandler::bindCombo()
{
    window_->Bind(wxEVT_COMBOBOX, &myEvtHandler::onComboEvent, this);
}

void myEvtHandler::bindMouse()
{
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
          wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
          wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
        window_->Bind(type, &myEvtHandler::onMouseEvent, this);
}

void myEvtHandler::bindCommand(int identifier)
{
    window_->Bind(wxEVT_MENU, &myEvtHandler::onCommandEvent, this, identifier);
}

ScriptValue myEvtHandler::windowValue(wxWindow* window)
{
    return wrapWindow(scriptContext_, window, TagWindow);
}

// An event's callback stands alone: a failure ends it only, whether it runs
// from the main loop or nested inside a box that another callback opened.
// The window may be gone when the call returns (a callback may delete its
// own window), so nothing touches it afterwards.
void myEvtHandler::call(int32_t argc, ScriptValue* argv)
{
    api_call_event(scriptContext_, scriptFunction_, argc, argv);
}

void myEvtHandler::onCommandEvent(wxCommandEvent& event)
{
    if (!scriptFunction_ || !window_)
        return;
    ScriptValue argv[2] = {api_create_integer(scriptContext_, event.GetId()), windowValue(window_)};
    call(2, argv);
}

void myEvtHandler::onKeyEvent(wxKeyEvent& event)
{
    if (!scriptFunction_ || !window_)
        return;
    ScriptValue argv[5] = {api_create_integer(scriptContext_, event.GetKeyCode()),
                           api_create_integer(scriptContext_, event.ControlDown() ? 1 : 0),
                           api_create_integer(scriptContext_, event.AltDown() ? 1 : 0),
                           api_create_integer(scriptContext_, event.ShiftDown() ? 1 : 0),
                           windowValue(window_)};
    call(5, argv);
}

namespace {

// 1-3 left down, up, double-click; 4-6 middle; 7-9 right; 10 motion;
// 0 entering, leaving and the wheel.
int mouseKind(const wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    const wxEventType kinds[] = {wxEVT_LEFT_DOWN,   wxEVT_LEFT_UP,    wxEVT_LEFT_DCLICK,
                                 wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,  wxEVT_MIDDLE_DCLICK,
                                 wxEVT_RIGHT_DOWN,  wxEVT_RIGHT_UP,   wxEVT_RIGHT_DCLICK,
                                 wxEVT_MOTION};
    for (int i = 0; i < 10; ++i)
        if (type == kinds[i])
            return i + 1;
    return 0;
}

}  // namespace

void myEvtHandler::onMouseEvent(wxMouseEvent& event)
{
    if (!scriptFunction_ || !window_)
        return;
    ScriptValue argv[7] = {api_create_integer(scriptContext_, mouseKind(event)),
                           api_create_integer(scriptContext_, event.GetX()),
                           api_create_integer(scriptContext_, event.GetY()),
                           api_create_integer(scriptContext_, event.ControlDown() ? 1 : 0),
                           api_create_integer(scriptContext_, event.AltDown() ? 1 : 0),
                           api_create_integer(scriptContext_, event.ShiftDown() ? 1 : 0),
                           windowValue(window_)};
    call(7, argv);
}

void myEvtHandler::onSizeEvent(wxSizeEvent& event)
{
    event.Skip();  // the toolkit still lays the window out
    auto* resized = static_cast<wxWindow*>(event.GetEventObject());
    if (!scriptFunction_ || !resized)
        return;
    const wxSize client = resized->GetClientSize();
    ScriptValue argv[2] = {api_create_integer(scriptContext_, client.x),
                           api_create_integer(scriptContext_, client.y)};
    call(2, argv);
}

void myEvtHandler::onPaintEvent(wxPaintEvent& event)
{
    event.Skip();  // the toolkit's own painting still runs
    auto* painted = static_cast<wxWindow*>(event.GetEventObject());
    if (!scriptFunction_ || !painted)
        return;
    ScriptValue argv[1] = {windowValue(painted)};
    call(1, argv);
}

void myEvtHandler::onComboEvent(wxCommandEvent&)
{
    if (!scriptFunction_ || !window_)
        return;
    ScriptValue argv[1] = {windowValue(window_)};
    call(1, argv);
}
