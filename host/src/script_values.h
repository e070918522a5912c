// Small makers of the script values that kvw hands out.
#pragma once

#include <string>
#include "kvlib.h"

class wxColour;
class wxComboBox;
class wxWindow;

// A new value over a toolkit object; the window tree owns the object, so the
// value never frees it.
ScriptValue wrapObject(EngineContext ctx, void* object, TypeTag tag);

// The untyped value (tag 0) that carries a window's native handle.
ScriptValue nativeHandleValue(EngineContext ctx, wxWindow* window);

// Text read from argument `index` as a std::string (empty for a null text).
std::string argumentText(EngineContext ctx, ScriptValue* argv, int index);

// {"0": first, "1": second} with integer elements, made with a null context.
ScriptValue integerPair(EngineContext ctx, long long first, long long second);

// Argument `index` read as an int (the toolkit's coordinates and counts).
int integerArgument(EngineContext ctx, ScriptValue* argv, int index);

// The combo box's items become the strings of the array, by position; then
// the item at `selected` is selected when there is one (the toolkit refuses
// any other position).
void replaceComboItems(EngineContext ctx, wxComboBox* combo, ScriptValue items, int64_t selected);

// {"0": red, "1": green, "2": blue}, integers 0 to 255, made with a null
// context.
ScriptValue colourValue(const wxColour& colour);
