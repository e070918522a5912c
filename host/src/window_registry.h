// The windows and sizers that kvw has handed to scripts and that still live.
//
// A script value holds a record of its object (object_record.h), never the
// bare pointer: the toolkit owns the object and may destroy it while the
// script still holds the value (a deleted notebook page, a closed window, the
// windows of a replaced sizer), and may give a new object the same address.
// Every method reads its receiver and window arguments through here, so such
// a value is refused with a runtime error instead of being used after it was
// freed or acting on the object that took its place.
#pragma once

#include "kvlib.h"

class wxWindow;
class wxSizer;

// A value over a window, which is entered as live until it is destroyed.
ScriptValue wrapWindow(EngineContext ctx, wxWindow* window, TypeTag tag);

// The live window behind argument `index`, which must carry `tag`; a window
// that died, or that waits to be destroyed (with any window holding it),
// fails the run with "the window no longer exists". The main frame's own
// values (`TagFrame`) hold the frame itself, which lives as long as scripts
// run.
wxWindow* liveWindow(EngineContext ctx, ScriptValue* argv, int index, TypeTag tag);

// The live window of argument `index` (a `TagWindow` value) as the parent of
// a new window. A control that draws itself natively (a button, a label, a
// menu bar) has no client area to hold other windows, and a notebook holds
// only the pages that its `add` makes: the toolkit would assert and then
// crash, so such a parent fails the run with "the window cannot hold other
// windows".
wxWindow* liveParentWindow(EngineContext ctx, ScriptValue* argv, int index);

// The live window of argument `index` as the class its tag promises.
template <class Window>
Window* liveWindowAs(EngineContext ctx, ScriptValue* argv, int index, TypeTag tag)
{
    auto* window = dynamic_cast<Window*>(liveWindow(ctx, argv, index, tag));
    if (!window)
        api_runtime_error(ctx, "the window no longer exists");
    return window;
}

// Sizers die with the window they are set on, or when a new sizer replaces
// theirs on that window.
ScriptValue wrapSizer(EngineContext ctx, wxSizer* sizer, wxWindow* owner);
wxSizer* liveSizer(EngineContext ctx, ScriptValue* argv, int index);
// The window that a live sizer, or the sizer it is nested in, is set on.
wxWindow* sizerOwner(wxSizer* sizer);
// `sizer` and every sizer nested in it are about to be deleted.
void forgetSizerTree(wxSizer* sizer);

// Destroys a window once the event being handled is over (at once when no
// event loop runs): a callback of one of its own controls may be the caller,
// and the toolkit still dispatches through that control after it returns.
// From now on the window and every window it holds count as gone. Unlike the
// toolkit's own list of objects to delete, looking a window up here costs the
// same however many windows wait.
void destroyLater(wxWindow* window);

// The frame's menu, tool and status bars: the frame places them itself, so
// no sizer, splitter or parking window may take them (moved, the frame
// would still lay them out, and the program crash).
bool isFrameBar(wxWindow* window);

// A notebook's page or a split splitter's pane: its notebook or splitter
// keeps it where it is and still uses it, so no other window, sizer or
// splitter may take it (a page moved into a splitter is freed with the
// notebook while the splitter still lays it out). Such a window fails the
// run with "the window is a page or pane of another window".
void refusePageOrPane(EngineContext ctx, wxWindow* window);
