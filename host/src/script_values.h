// Small makers of the script values that kvw hands out.
#pragma once

#include <string>
#include <wx/arrstr.h>

#include "kvlib.h"

class wxColour;
class wxComboBox;
class wxWindow;

// A new value over a toolkit object; the window tree owns the object, so the
// value never frees it.
ScriptValue wrapObject(EngineContext ctx, void* object, TypeTag tag);

// The untyped value (tag 0) that carries a window's native handle.
ScriptValue nativeHandleValue(EngineContext ctx, wxWindow* window);

// A text value as a std::string (empty for a null text); a text holding a
// NUL byte is refused as an input error.
std::string scriptText(EngineContext ctx, ScriptValue value);

// Text read from argument `index`, as scriptText.
std::string argumentText(EngineContext ctx, ScriptValue* argv, int index);

// {"0": first, "1": second} with integer elements, made with a null context.
ScriptValue integerPair(EngineContext ctx, long long first, long long second);

// Argument `index` read as an int (the toolkit's coordinates and counts).
int integerArgument(EngineContext ctx, ScriptValue* argv, int index);

// Argument `index` brought into [low, high] before it becomes an int, so a
// number past int (4294967301, 1e300) lands on a bound instead of wrapping
// to whatever its low 32 bits say.
int integerArgumentWithin(EngineContext ctx, ScriptValue* argv, int index, int low, int high);

// The strings of an array, by position from 0, read before any window
// changes (a text that is refused leaves the combo box as it was).
wxArrayString comboItems(EngineContext ctx, ScriptValue items);

// The combo box's items become `items`; then the item at `selected` is
// selected when there is one (the toolkit refuses any other position).
void replaceComboItems(wxComboBox* combo, const wxArrayString& items, int64_t selected);

// {"0": red, "1": green, "2": blue}, integers 0 to 255, made with a null
// context.
ScriptValue colourValue(const wxColour& colour);
