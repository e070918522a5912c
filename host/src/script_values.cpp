#include "script_values.h"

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

std::string argumentText(EngineContext ctx, ScriptValue* argv, int index)
{
    const char* text = api_get_string(ctx, argv[index]);
    return text ? std::string(text) : std::string();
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

void replaceComboItems(EngineContext ctx, wxComboBox* combo, ScriptValue items, int64_t selected)
{
    combo->Clear();
    const int32_t count = api_get_array_size(items);
    for (int32_t i = 0; i < count; ++i)
        combo->Append(wxFromScript(api_get_string(ctx, api_get_array_object2(ctx, items, i))));
    if (selected >= 0 && selected < count)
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
