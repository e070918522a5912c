#include "script_values.h"

#include <wx/window.h>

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
