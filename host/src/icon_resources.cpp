/*
 * Matches the name, case-sensitively, against the one compiled-in image.
 */
#include "icon_resources.h"

#include <cstring>

#include "sample.xpm"

wxIcon iconFromResource(const char* name)
{
    if (std::strcmp(name, "sample") == 0)
        return wxIcon(sample_xpm);
    return wxIcon();
}
