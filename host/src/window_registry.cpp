#include "window_registry.h"

#include <unordered_map>
#include <unordered_set>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "type_tags.h"

namespace {

std::unordered_set<wxWindow*>& liveWindows()
{
    static std::unordered_set<wxWindow*> windows;
    return windows;
}

// Each live sizer and the window that owns it (directly or through the
// sizers it is nested in).
std::unordered_map<wxSizer*, wxWindow*>& liveSizers()
{
    static std::unordered_map<wxSizer*, wxWindow*> sizers;
    return sizers;
}

void onWindowDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    auto* window = static_cast<wxWindow*>(event.GetEventObject());
    // Only the window's own end: a child's destroy event may travel here too.
    if (!window || liveWindows().erase(window) == 0)
        return;
    for (auto it = liveSizers().begin(); it != liveSizers().end();)
        it = it->second == window ? liveSizers().erase(it) : std::next(it);
}

void enter(wxWindow* window)
{
    if (liveWindows().insert(window).second)
        window->Bind(wxEVT_DESTROY, onWindowDestroyed);
}

bool inTree(wxWindow* root, wxWindow* wanted)
{
    if (root == wanted)
        return true;
    for (wxWindow* child : root->GetChildren())
        if (inTree(child, wanted))
            return true;
    return false;
}

bool inToolkitTree(wxWindow* wanted)
{
    for (wxWindow* top : wxTopLevelWindows)
        if (inTree(top, wanted))
            return true;
    return false;
}

}  // namespace

ScriptValue wrapWindow(EngineContext ctx, wxWindow* window, TypeTag tag)
{
    if (!window)
        return nullptr;
    enter(window);
    return api_create_user(ctx, window, 0, nullptr, tag);
}

bool isLiveWindow(wxWindow* window)
{
    return window && (liveWindows().count(window) || inToolkitTree(window));
}

wxWindow* liveWindow(EngineContext ctx, ScriptValue* argv, int index, TypeTag tag)
{
    auto* window = static_cast<wxWindow*>(api_get_user(ctx, argv[index], tag));
    if (!liveWindows().count(window)) {
        if (!window || !inToolkitTree(window))
            api_runtime_error(ctx, "the window no longer exists");
        enter(window);
    }
    // A deleted notebook page waits for the end of the current event before
    // it is destroyed, and its controls with it: they are gone for the
    // script already.
    for (wxWindow* at = window; at; at = at->GetParent())
        if (at->IsBeingDeleted() || (wxTheApp && wxTheApp->IsScheduledForDestruction(at)))
            api_runtime_error(ctx, "the window no longer exists");
    return window;
}

ScriptValue wrapSizer(EngineContext ctx, wxSizer* sizer, wxWindow* owner)
{
    liveSizers()[sizer] = owner;
    enter(owner);
    return api_create_user(ctx, sizer, 0, nullptr, TagSizer);
}

wxSizer* liveSizer(EngineContext ctx, ScriptValue* argv, int index)
{
    auto* sizer = static_cast<wxSizer*>(api_get_user(ctx, argv[index], TagSizer));
    if (!liveSizers().count(sizer))
        api_runtime_error(ctx, "the sizer no longer exists");
    return sizer;
}

wxWindow* sizerOwner(wxSizer* sizer)
{
    auto found = liveSizers().find(sizer);
    return found == liveSizers().end() ? nullptr : found->second;
}

void forgetSizerTree(wxSizer* sizer)
{
    if (!sizer)
        return;
    for (wxSizerItem* item : sizer->GetChildren())
        if (item->IsSizer())
            forgetSizerTree(item->GetSizer());
    liveSizers().erase(sizer);
}

bool isFrameBar(wxWindow* window)
{
    return wxDynamicCast(window, wxMenuBar) || wxDynamicCast(window, wxToolBar)
        || wxDynamicCast(window, wxStatusBar);
}

wxWindow* liveParentWindow(EngineContext ctx, ScriptValue* argv, int index)
{
    wxWindow* parent = liveWindow(ctx, argv, index, TagWindow);
#ifdef __WXGTK__
    // A notebook keeps its windows as pages, outside a client area of its own.
    if (!parent->m_wxwindow && !wxDynamicCast(parent, wxNotebook))
        api_runtime_error(ctx, "the window cannot hold other windows");
#endif
    return parent;
}
