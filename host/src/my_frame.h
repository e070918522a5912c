// The program's one top-level window. It carries the script's frame handler
// (set with `evth`), the repeating frame timer, the parking window that the
// frame method `push` hides windows in, and every handler that the window
// method `push` creates.
#pragma once

#include <vector>
#include <wx/frame.h>
#include <wx/timer.h>

#include "kvlib.h"

class wxPopupWindow;
class myEvtHandler;

class myFrame : public wxFrame {
public:
    myFrame();
    ~myFrame() override;

    // The main frame for as long as it lives (also while it closes); null
    // before it is made and after it is destroyed.
    static myFrame* mainFrame();

    // `evth`: a later call replaces both.
    void setFrameHandler(EngineContext context, ScriptFunction handler);
    wxTimer& frameTimer() { return frameTimer_; }
    wxWindow* parkingWindow() const;

    // Takes ownership of a new handler: lists it, puts it at the front of its
    // window's handler chain and watches the window's end.
    void adoptPushedHandler(myEvtHandler* handler);
    // The handler's window is dying: take the handler off that window's chain
    // and out of the list. It is deleted with the frame, because the window's
    // own event dispatch may still be running through it.
    void retirePushedHandler(myEvtHandler* handler);
    const std::vector<myEvtHandler*>& pushedHandlers() const { return pushedHandlers_; }

private:
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnEraseBackground(wxEraseEvent& event);

    bool hasFrameHandler() const { return scriptContext_ && frameHandler_; }
    void callFrameHandler(int32_t argc, ScriptValue* argv);

    EngineContext scriptContext_ = nullptr;
    ScriptFunction frameHandler_ = nullptr;
    std::vector<myEvtHandler*> pushedHandlers_;
    wxTimer frameTimer_;
    wxPopupWindow* parkingWindow_ = nullptr;
    std::vector<myEvtHandler*> retiredHandlers_;

    wxDECLARE_EVENT_TABLE();
};
