// One binding of a script function to events of one window. The window
// method `push` makes it; the main frame owns it from then on.
#pragma once

#include <wx/event.h>

#include "kvlib.h"

class wxWindow;
class wxWindowDestroyEvent;
class myFrame;

class myEvtHandler : public wxEvtHandler {
public:
    myEvtHandler(EngineContext context, ScriptFunction function, wxWindow* window);
    ~myEvtHandler() override;

    EngineContext scriptContext() const { return scriptContext_; }
    ScriptFunction scriptFunction() const { return scriptFunction_; }
    // The bound window; null once that window has been destroyed.
    wxWindow* window() const { return window_; }

    // The connections `push` makes on the window, one per kind of binding;
    // each receiving callback calls the script function.
    void bindKeys();
    void bindSize();
    void bindPaint();
    void bindCombo();
    void bindMouse();
    void bindCommand(int identifier);

private:
    friend class myFrame;
    // The frame hears of the window's end through this, so that it never
    // touches a dead window when it unwinds its handlers.
    void onWindowDestroyed(wxWindowDestroyEvent& event);

    void onCommandEvent(wxCommandEvent& event);
    void onKeyEvent(wxKeyEvent& event);
    void onMouseEvent(wxMouseEvent& event);
    void onSizeEvent(wxSizeEvent& event);
    void onPaintEvent(wxPaintEvent& event);
    void onComboEvent(wxCommandEvent& event);

    // Calls the script function, if any, as an event callback of its own.
    void call(int32_t argc, ScriptValue* argv);
    ScriptValue windowValue(wxWindow* window);

    EngineContext scriptContext_;
    ScriptFunction scriptFunction_;
    wxWindow* window_;
    myFrame* owner_ = nullptr;
};
