#include "my_frame.h"

#include <algorithm>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/popupwin.h>

#include "my_evt_handler.h"
#include "script_values.h"
#include "utf8_text.h"

// clang-format off
wxBEGIN_EVENT_TABLE(myFrame, wxFrame)
    EVT_SIZE(myFrame::OnSize)
    EVT_TIMER(wxID_ANY, myFrame::OnTimer)
    EVT_PAINT(myFrame::OnPaint)
    EVT_DROP_FILES(myFrame::OnDropFiles)
    EVT_ACTIVATE(myFrame::OnActivate)
    EVT_ERASE_BACKGROUND(myFrame::OnEraseBackground)
wxEND_EVENT_TABLE()
// clang-format on

myFrame::myFrame()
    : wxFrame(nullptr, wxID_ANY, "kvw", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE, "frame"),
      frameTimer_(this, wxID_ANY)
{
    // A popup counts as top-level, so the frame's one-child layout ignores it,
    // and it is a real native window, so reparenting into it works.
    parkingWindow_ = new wxPopupWindow(this);
    parkingWindow_->Hide();
    DragAcceptFiles(true);
}

myFrame::~myFrame()
{
    frameTimer_.Stop();
    if (hasFrameHandler()) {
        ScriptValue argv[1] = {api_create_string(scriptContext_, "exit")};
        api_call_event(scriptContext_, frameHandler_, 1, argv);
    }
    // Events that the toolkit still sends while it tears the frame down call
    // nothing.
    frameHandler_ = nullptr;
    scriptContext_ = nullptr;

    for (myEvtHandler* handler : pushedHandlers_)
        handler->window()->RemoveEventHandler(handler);
    for (myEvtHandler* handler : pushedHandlers_)
        delete handler;
    for (myEvtHandler* handler : retiredHandlers_)
        delete handler;
    pushedHandlers_.clear();
    retiredHandlers_.clear();

    delete parkingWindow_;  // and with it every window still parked
    parkingWindow_ = nullptr;
}

// The toolkit stops calling a frame its top window as soon as a close is
// asked for, yet the frame lives on and its events still reach the script
// until it is destroyed. Only a real main frame may be handed out as one:
// the frame methods rely on its type.
myFrame* myFrame::mainFrame()
{
    if (!wxTheApp)
        return nullptr;
    if (auto* frame = dynamic_cast<myFrame*>(wxTheApp->GetTopWindow()))
        return frame;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<myFrame*>(window))
            return frame;
    return nullptr;
}

void myFrame::setFrameHandler(EngineContext context, ScriptFunction handler)
{
    scriptContext_ = context;
    frameHandler_ = handler;
}

wxWindow* myFrame::parkingWindow() const
{
    return parkingWindow_;
}

void myFrame::adoptPushedHandler(myEvtHandler* handler)
{
    handler->owner_ = this;
    pushedHandlers_.push_back(handler);
    wxWindow* window = handler->window();
    window->PushEventHandler(handler);
    window->Bind(wxEVT_DESTROY, &myEvtHandler::onWindowDestroyed, handler);
}

void myFrame::retirePushedHandler(myEvtHandler* handler)
{
    auto found = std::find(pushedHandlers_.begin(), pushedHandlers_.end(), handler);
    if (found == pushedHandlers_.end())
        return;
    pushedHandlers_.erase(found);
    handler->window()->RemoveEventHandler(handler);
    handler->window_ = nullptr;
    retiredHandlers_.push_back(handler);
}

// An event's callback stands alone: when it fails, its message is reported
// and only it ends, also when it runs nested inside another callback that
// waits in a modal box.
void myFrame::callFrameHandler(int32_t argc, ScriptValue* argv)
{
    api_call_event(scriptContext_, frameHandler_, argc, argv);
}

void myFrame::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (!hasFrameHandler())
        return;
    const wxSize outer = GetSize();
    ScriptValue argv[3] = {api_create_string(scriptContext_, "size"),
                           api_create_integer(scriptContext_, outer.GetWidth()),
                           api_create_integer(scriptContext_, outer.GetHeight())};
    callFrameHandler(3, argv);
}

void myFrame::OnTimer(wxTimerEvent&)
{
    if (!hasFrameHandler())
        return;
    ScriptValue argv[2] = {api_create_string(scriptContext_, "timer"),
                           api_create_integer(scriptContext_, frameTimer_.GetInterval())};
    callFrameHandler(2, argv);
}

void myFrame::OnPaint(wxPaintEvent& event)
{
    event.Skip();
    wxPaintDC paintContext(this);
    if (!hasFrameHandler())
        return;
    ScriptValue argv[2] = {api_create_string(scriptContext_, "paint"),
                           nativeHandleValue(scriptContext_, this)};
    callFrameHandler(2, argv);
}

void myFrame::OnDropFiles(wxDropFilesEvent& event)
{
    event.Skip();
    if (!hasFrameHandler())
        return;
    const int count = event.GetNumberOfFiles();
    const std::string first = count > 0 ? scriptFromWx(event.GetFiles()[0]) : std::string();
    ScriptValue argv[3] = {api_create_string(scriptContext_, "dropfile"),
                           api_create_string(scriptContext_, first.c_str()),
                           api_create_integer(scriptContext_, count)};
    callFrameHandler(3, argv);
}

void myFrame::OnActivate(wxActivateEvent& event)
{
    event.Skip();
    if (!hasFrameHandler())
        return;
    ScriptValue argv[3] = {api_create_string(scriptContext_, "activate"),
                           nativeHandleValue(scriptContext_, this),
                           api_create_integer(scriptContext_, event.GetActive() ? 1 : 0)};
    callFrameHandler(3, argv);
}

void myFrame::OnEraseBackground(wxEraseEvent& event)
{
    event.Skip();
    if (!hasFrameHandler())
        return;
    ScriptValue argv[2] = {api_create_string(scriptContext_, "erase"),
                           nativeHandleValue(scriptContext_, this)};
    callFrameHandler(2, argv);
}
