// The windows and sizers that kvw has handed to scripts and that still live.
//
// A script value holds a bare pointer: the toolkit owns the object and may
// destroy it while the script still holds the value (a deleted notebook page,
// a closed window, the windows of a replaced sizer). Every method reads its
// receiver and window arguments through here, so such a value is refused
// with a runtime error instead of being used after it was freed.
#pragma once

#include "kvlib.h"

class wxWindow;
class wxSizer;

// A new value over a window, which is entered as live until it is destroyed.
ScriptValue wrapWindow(EngineContext ctx, wxWindow* window, TypeTag tag);

// The live window behind argument `index`, which must carry `tag`; a window
// that died fails the run with "the window no longer exists". A window that
// kvw never handed out counts when it is found in the toolkit's window tree.
wxWindow* liveWindow(EngineContext ctx, ScriptValue* argv, int index, TypeTag tag);

// The live window of argument `index` (a `TagWindow` value) as the parent of
// a new window. A control that draws itself natively (a button, a label, a
// menu bar) has no client area to hold other windows: the toolkit would
// assert and then crash, so such a parent fails the run with "the window
// cannot hold other windows".
wxWindow* liveParentWindow(EngineContext ctx, ScriptValue* argv, int index);

// The live window of argument `index` as the class its tag promises; a
// window of another class (its memory reused by a new window after the old
// one died) is refused like a dead one.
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

// The frame's menu, tool and status bars: the frame places them itself, so
// no sizer, splitter or parking window may take them (moved, the frame
// would still lay them out, and the program crash).
bool isFrameBar(wxWindow* window);

// True while `window` is alive as far as the registry can tell (for tests).
bool isLiveWindow(wxWindow* window);
