// Makes scene objects by their script type names.
#pragma once

#include <kvlib.h>

#include "luObject.h"

class luFreetype;

// A new object (count 0, no parent) for a known name, else null.
luObject* luMakeObjectByName(const char* name, luFreetype* font);
// As above; an unknown name is a runtime error that does not return.
luObject* luCreateObjectByType(EngineContext ctx, const char* name, luFreetype* font);
