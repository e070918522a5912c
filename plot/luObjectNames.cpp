/*
 * Maps a type name to a newly allocated object of that type, handing the font on to those
 * constructors that take one.
 */
#include <cstring>

#include "luAxis.h"
#include "luColorBar.h"
#include "luFactory.h"
#include "luDrawables.h"
#include "luGlobe.h"
#include "luLight.h"
#include "luNode.h"
#include "luPlot.h"
#include "luText.h"

// Names match exactly and by case, so "Axis" gives a null pointer that the caller must check for;
// the name itself must not be null.
luObject* luMakeObjectByName(const char* name, luFreetype* font) {
    if (!std::strcmp(name, "axis")) return new luAxis(font);
    if (!std::strcmp(name, "colorbar")) return new luColorBar(font);
    if (!std::strcmp(name, "globe")) return new luGlobe();
    if (!std::strcmp(name, "light")) return new luLight();
    if (!std::strcmp(name, "line")) return new luLine();
    if (!std::strcmp(name, "node")) return new luNode();
    if (!std::strcmp(name, "plot")) return new luPlot(font);
    if (!std::strcmp(name, "point")) return new luPoint();
    if (!std::strcmp(name, "polygon")) return new luPolygon();
    if (!std::strcmp(name, "text")) return new luText(font);
    return nullptr;
}
