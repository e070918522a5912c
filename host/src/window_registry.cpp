#include "window_registry.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/window.h>

#include "my_frame.h"
#include "object_record.h"
#include "type_tags.h"

namespace {

struct SizerEntry {
    ScriptObjectRecord* record;
    wxWindow* owner;
};

// Everything here lives until the process ends: values may be reclaimed (and
// their records released) after static objects are gone.
struct Registry {
    std::unordered_map<wxWindow*, ScriptObjectRecord*> windows;
    std::unordered_map<wxSizer*, SizerEntry> sizers;
    std::unordered_map<wxWindow*, std::vector<wxSizer*>> sizersOf;
    // Windows that wait to be destroyed, in the order they were given up.
    std::unordered_set<wxWindow*> waiting;
    std::vector<wxWindow*> waitingOrder;
    bool idleBound = false;
};

Registry& registry()
{
    static Registry* the = new Registry;
    return *the;
}

// The record is freed once its object is gone and no value refers to it.
void releaseRecord(void* object)
{
    auto* record = static_cast<ScriptObjectRecord*>(object);
    if (--record->values == 0 && !record->registered)
        delete record;
}

void retire(ScriptObjectRecord* record)
{
    record->object = nullptr;
    record->registered = false;
    if (record->values == 0)
        delete record;
}

ScriptValue valueOver(EngineContext ctx, ScriptObjectRecord* record, TypeTag tag)
{
    ++record->values;
    return api_create_user(ctx, record, 0, releaseRecord, tag);
}

void forgetSizer(wxSizer* sizer)
{
    Registry& r = registry();
    auto found = r.sizers.find(sizer);
    if (found == r.sizers.end())
        return;
    auto owned = r.sizersOf.find(found->second.owner);
    if (owned != r.sizersOf.end()) {
        auto& list = owned->second;
        list.erase(std::remove(list.begin(), list.end(), sizer), list.end());
        if (list.empty())
            r.sizersOf.erase(owned);
    }
    retire(found->second.record);
    r.sizers.erase(found);
}

void onWindowDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    auto* window = static_cast<wxWindow*>(event.GetEventObject());
    Registry& r = registry();
    // Only the window's own end: a child's destroy event travels here too.
    auto found = window ? r.windows.find(window) : r.windows.end();
    if (found == r.windows.end())
        return;
    retire(found->second);
    r.windows.erase(found);
    r.waiting.erase(window);
    auto owned = r.sizersOf.find(window);
    if (owned != r.sizersOf.end()) {
        const std::vector<wxSizer*> sizers = owned->second;
        for (wxSizer* sizer : sizers)
            forgetSizer(sizer);
    }
}

ScriptObjectRecord* enter(wxWindow* window)
{
    Registry& r = registry();
    auto found = r.windows.find(window);
    if (found != r.windows.end())
        return found->second;
    auto* record = new ScriptObjectRecord;
    record->object = window;
    r.windows.emplace(window, record);
    window->Bind(wxEVT_DESTROY, onWindowDestroyed);
    return record;
}

// A window waiting to be destroyed, or held by one, is gone for scripts.
bool isGone(wxWindow* window)
{
    const Registry& r = registry();
    for (wxWindow* at = window; at; at = at->GetParent())
        if (at->IsBeingDeleted() || (!r.waiting.empty() && r.waiting.count(at)))
            return true;
    return false;
}

void destroyWaiting(wxIdleEvent& event)
{
    event.Skip();
    Registry& r = registry();
    if (r.waitingOrder.empty())
        return;
    std::vector<wxWindow*> order;
    order.swap(r.waitingOrder);
    for (wxWindow* window : order)
        // A window destroyed meanwhile with its parent has left the set (and
        // its address may be another waiting window's by now: that one is
        // then destroyed here in its place, which is what it waits for).
        if (r.waiting.erase(window))
            delete window;
}

}  // namespace

extern "C" ScriptValue kvw_window_value(EngineContext ctx, wxWindow* window, TypeTag tag)
{
    return wrapWindow(ctx, window, tag);
}

ScriptValue wrapWindow(EngineContext ctx, wxWindow* window, TypeTag tag)
{
    if (!window)
        return nullptr;
    return valueOver(ctx, enter(window), tag);
}

wxWindow* liveWindow(EngineContext ctx, ScriptValue* argv, int index, TypeTag tag)
{
    void* held = api_get_user(ctx, argv[index], tag);
    if (tag == TagFrame) {
        myFrame* frame = myFrame::mainFrame();
        if (!frame || held != frame)
            api_runtime_error(ctx, "the window no longer exists");
        return frame;
    }
    auto* window = static_cast<wxWindow*>(heldObject(held));
    if (!window || isGone(window))
        api_runtime_error(ctx, "the window no longer exists");
    return window;
}

ScriptValue wrapSizer(EngineContext ctx, wxSizer* sizer, wxWindow* owner)
{
    Registry& r = registry();
    enter(owner);
    auto found = r.sizers.find(sizer);
    if (found == r.sizers.end()) {
        auto* record = new ScriptObjectRecord;
        record->object = sizer;
        found = r.sizers.emplace(sizer, SizerEntry{record, owner}).first;
        r.sizersOf[owner].push_back(sizer);
    }
    return valueOver(ctx, found->second.record, TagSizer);
}

wxSizer* liveSizer(EngineContext ctx, ScriptValue* argv, int index)
{
    auto* sizer = static_cast<wxSizer*>(heldObject(api_get_user(ctx, argv[index], TagSizer)));
    // A sizer set on a window that waits to be destroyed goes with it.
    if (!sizer || isGone(sizerOwner(sizer)))
        api_runtime_error(ctx, "the sizer no longer exists");
    return sizer;
}

wxWindow* sizerOwner(wxSizer* sizer)
{
    auto found = registry().sizers.find(sizer);
    return found == registry().sizers.end() ? nullptr : found->second.owner;
}

void forgetSizerTree(wxSizer* sizer)
{
    if (!sizer)
        return;
    for (wxSizerItem* item : sizer->GetChildren())
        if (item->IsSizer())
            forgetSizerTree(item->GetSizer());
    forgetSizer(sizer);
}

void destroyLater(wxWindow* window)
{
    if (!wxEventLoopBase::GetActive()) {
        delete window;  // no event is being handled: nothing runs through it
        return;
    }
    Registry& r = registry();
    enter(window);  // so that its end, with its parent, leaves the set
    if (!r.waiting.insert(window).second)
        return;
    r.waitingOrder.push_back(window);
    // The application's idle event comes when the event queue is empty, just
    // where the toolkit deletes its own pending objects.
    if (!r.idleBound && wxTheApp) {
        wxTheApp->Bind(wxEVT_IDLE, destroyWaiting);
        r.idleBound = true;
    }
}

bool isFrameBar(wxWindow* window)
{
    return wxDynamicCast(window, wxMenuBar) || wxDynamicCast(window, wxToolBar)
        || wxDynamicCast(window, wxStatusBar);
}

void refusePageOrPane(EngineContext ctx, wxWindow* window)
{
    wxWindow* parent = window->GetParent();
    bool held = false;
    if (auto* book = wxDynamicCast(parent, wxBookCtrlBase))
        held = book->FindPage(window) != wxNOT_FOUND;
    else if (auto* splitter = wxDynamicCast(parent, wxSplitterWindow))
        held = splitter->IsSplit() && (splitter->GetWindow1() == window || splitter->GetWindow2() == window);
    if (held)
        api_runtime_error(ctx, "the window is a page or pane of another window");
}

wxWindow* liveParentWindow(EngineContext ctx, ScriptValue* argv, int index)
{
    wxWindow* parent = liveWindow(ctx, argv, index, TagWindow);
#ifdef __WXGTK__
    // A notebook has no client area of its own either: its pages are made by
    // `add`, and any other child would be freed by GTK while the toolkit
    // still draws it.
    if (!parent->m_wxwindow || wxDynamicCast(parent, wxBookCtrlBase))
        api_runtime_error(ctx, "the window cannot hold other windows");
#endif
    return parent;
}
