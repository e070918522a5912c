// The program's icon resources, compiled in as XPM images and found by name
// as a resource file would name them.
#pragma once

#include <wx/icon.h>

// The icon of that resource name; an empty icon for an unknown name.
wxIcon iconFromResource(const char* name);
