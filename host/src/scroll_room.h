// Windows with scroll bars of their own: trees, grids and HTML windows.
#pragma once

#include <algorithm>
#include <wx/window.h>

// GTK reports a critical at every layout of a scroll bar given less room than
// it draws in, and the toolkit makes these windows a few pixels big by
// default (an HTML window 1 x 0). Each starts at least this big, sizers keep
// it so, and `size` gives it no less.
inline void keepScrollBarRoom(wxWindow* window)
{
    const wxSize least(64, 64);
    window->SetMinSize(least);
    const wxSize now = window->GetSize();
    window->SetSize(wxSize(std::max(now.x, least.x), std::max(now.y, least.y)));
}
