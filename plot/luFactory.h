// Makes scene objects by their script type names.
#pragma once

#include <kvlib.h>

#include "luObject.h"

class luFreetype;

// The font holder for an object of that type made inside `container`: the
// renderer's, found up the parent chain, for the types that draw text;
// null for the others, which so skip the walk (adding to the bottom of a
// deep chain stays as cheap as adding at the top).
luFreetype* luFontHolderFor(const char* name, luObject* container);

// A new object (count 0, no parent) for a known name, else null.
luObject* luMakeObjectByName(const char* name, luFreetype* font);
// As above; an unknown name is a runtime error that does not return.
luObject* luCreateObjectByType(EngineContext ctx, const char* name, luFreetype* font);
