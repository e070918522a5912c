// Font codes as scripts write them (the toolkit's classic codes) and the
// toolkit's present values. Families and styles kept their numbers; weights
// became numeric (normal 400, light 300, bold 700), so they are mapped both
// ways here.
#pragma once

#include <cstdint>
#include <wx/font.h>

// The largest point size kvw hands the toolkit; a larger one leaves the font
// as it is, as a size below one point does. Far beyond it (from some 50,000
// points on) FreeType cannot make the font, and the failed font stays in
// cairo's cache: every label and HTML window of the program draws blank from
// then on.
constexpr int64_t maxFontPoints = 1000;

constexpr int scriptWeightNormal = 90;
constexpr int scriptWeightLight = 91;
constexpr int scriptWeightBold = 92;

inline wxFontWeight weightFromScript(long code)
{
    switch (code) {
    case scriptWeightLight:
        return wxFONTWEIGHT_LIGHT;
    case scriptWeightBold:
        return wxFONTWEIGHT_BOLD;
    default:
        return wxFONTWEIGHT_NORMAL;
    }
}

// Every weight lighter than normal reads as light, every heavier one as bold.
inline int weightToScript(int weight)
{
    if (weight < wxFONTWEIGHT_NORMAL)
        return scriptWeightLight;
    if (weight > wxFONTWEIGHT_MEDIUM)
        return scriptWeightBold;
    return scriptWeightNormal;
}
