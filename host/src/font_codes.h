// Font codes as scripts write them (the toolkit's classic codes) and the
// toolkit's present values. Families and styles kept their numbers; weights
// became numeric (normal 400, light 300, bold 700), so they are mapped both
// ways here.
#pragma once

#include <wx/font.h>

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
