/*
 * Carries values between scripts and the toolkit in both directions: objects, handles, texts,
 * numbers, colours and lists of combo box items. Every text read from a script passes through
 * scriptText, so the refusal of NUL bytes holds for single arguments and array elements alike.
 * Combo box items are read and replaced in two separate steps, and the reading must come first.
 */
#include "script_values.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <wx/colour.h>
#include <wx/combobox.h>
#include <wx/window.h>

#include "utf8_text.h"

ScriptValue wrapObject(EngineContext ctx, void* object, TypeTag tag)
{
    return api_create_user(ctx, object, 0, nullptr, tag);
}

ScriptValue nativeHandleValue(EngineContext ctx, wxWindow* window)
{
    return api_create_user(ctx, static_cast<void*>(window->GetHandle()), 0, nullptr, 0);
}

std::string scriptText(EngineContext ctx, ScriptValue value)
{
    const char* text = api_get_string(ctx, value);
    if (!text)
        return std::string();
    // The toolkit takes C strings: a NUL byte inside the text would cut it
    // short without a word (a style "sunken\0junk", a label "a\0b").
    const int64_t bytes = api_get_string_length(value);
    // strlen stops at the first NUL: "a\0b" has 3 bytes but measures 1, and the mismatch is
    // refused. A negative length skips the comparison.
    if (bytes >= 0 && static_cast<uint64_t>(bytes) != std::strlen(text))
        api_input_error(ctx);
    return std::string(text);
}

std::string argumentText(EngineContext ctx, ScriptValue* argv, int index)
{
    return scriptText(ctx, argv[index]);
}

ScriptValue integerPair(EngineContext ctx, long long first, long long second)
{
    ScriptValue pair = api_create_array(ctx, 2);
    api_set_array_object(ctx, pair, "0", api_create_integer(nullptr, first));
    api_set_array_object(ctx, pair, "1", api_create_integer(nullptr, second));
    return pair;
}

int integerArgument(EngineContext ctx, ScriptValue* argv, int index)
{
    return static_cast<int>(api_get_integer(ctx, argv[index]));
}

int integerArgumentWithin(EngineContext ctx, ScriptValue* argv, int index, int low, int high)
{
    // The clamp works on 64 bits and the cast comes after it; the other way round the number would
    // already have wrapped. `low` must not exceed `high`.
    return static_cast<int>(std::clamp<int64_t>(api_get_integer(ctx, argv[index]), low, high));
}

wxArrayString comboItems(EngineContext ctx, ScriptValue items)
{
    wxArrayString texts;
    const int32_t count = api_get_array_size(items);
    for (int32_t i = 0; i < count; ++i)
        texts.Add(wxFromScript(scriptText(ctx, api_get_array_object2(ctx, items, i)).c_str()));
    return texts;
}

void replaceComboItems(wxComboBox* combo, const wxArrayString& items, int64_t selected)
{
    // Clearing also drops the old selection, so when `selected` is -1 or equals the item count, no
    // item of the new list is selected here. An empty list accepts no position, not even 0.
    combo->Clear();
    combo->Append(items);
    if (selected >= 0 && selected < static_cast<int64_t>(items.size()))
        combo->SetSelection(static_cast<int>(selected));
}

ScriptValue colourValue(const wxColour& colour)
{
    ScriptValue array = api_create_array(nullptr, 3);
    api_set_array_object(nullptr, array, "0", api_create_integer(nullptr, colour.Red()));
    api_set_array_object(nullptr, array, "1", api_create_integer(nullptr, colour.Green()));
    api_set_array_object(nullptr, array, "2", api_create_integer(nullptr, colour.Blue()));
    return array;
}
