// The nine user-type tags under which kvw hands toolkit objects to scripts.
// Each is "W" plus a second character, as a multi-character constant
// (first letter in the high byte).
#pragma once

#include "kvlib.h"

constexpr TypeTag TagWindow = 0x5758;    // "WX": any window or control
constexpr TypeTag TagFrame = 0x5759;     // "WY": the main frame
constexpr TypeTag TagSizer = 0x575A;     // "WZ": a sizer
constexpr TypeTag TagSplitter = 0x575B;  // "W[": a splitter window
constexpr TypeTag TagGrid = 0x575C;      // "W\": a grid
constexpr TypeTag TagTree = 0x575D;      // "W]": a tree control
constexpr TypeTag TagNotebook = 0x575E;  // "W^": a notebook
constexpr TypeTag TagMenuBar = 0x575F;   // "W_": the frame's menu bar
constexpr TypeTag TagHtml = 0x5760;      // "W`": an HTML window

// True for the tags whose objects are toolkit windows: every tag but the
// sizer's (a sizer is no window, and window methods on it would corrupt it).
inline bool isWindowTag(TypeTag tag)
{
    return tag >= TagWindow && tag <= TagHtml && tag != TagSizer;
}
