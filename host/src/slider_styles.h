// Slider styles as scripts know them and as the toolkit now spells them. The
// value labels moved from 0x20 to two bits (0x6000), and ticks on the left or
// right no longer make a slider vertical by themselves.
#pragma once

#include <cstdint>
#include <wx/slider.h>

constexpr uint32_t scriptSliderTicks = 0x10;
constexpr uint32_t scriptSliderLabels = 0x20;
constexpr uint32_t scriptSliderLeft = 0x40;
constexpr uint32_t scriptSliderTop = 0x80;
constexpr uint32_t scriptSliderRight = 0x100;
constexpr uint32_t scriptSliderBottom = 0x200;
constexpr uint32_t scriptSliderInverse = 0x1000;

inline long sliderStyleFromScript(uint32_t script)
{
    long style = 0;
    if (script & scriptSliderTicks)
        style |= wxSL_TICKS;
    if (script & scriptSliderLabels)
        style |= wxSL_LABELS;
    if (script & scriptSliderInverse)
        style |= wxSL_INVERSE;
    if (script & scriptSliderLeft)
        style |= wxSL_LEFT | wxSL_VERTICAL;
    if (script & scriptSliderRight)
        style |= wxSL_RIGHT | wxSL_VERTICAL;
    if (script & scriptSliderTop)
        style |= wxSL_TOP | wxSL_HORIZONTAL;
    if (script & scriptSliderBottom)
        style |= wxSL_BOTTOM | wxSL_HORIZONTAL;
    return style;
}

inline uint32_t sliderStyleToScript(long style)
{
    uint32_t script = 0;
    if (style & wxSL_TICKS)
        script |= scriptSliderTicks;
    if (style & wxSL_VALUE_LABEL)
        script |= scriptSliderLabels;
    if (style & wxSL_INVERSE)
        script |= scriptSliderInverse;
    if (style & wxSL_LEFT)
        script |= scriptSliderLeft;
    if (style & wxSL_RIGHT)
        script |= scriptSliderRight;
    if (style & wxSL_TOP)
        script |= scriptSliderTop;
    if (style & wxSL_BOTTOM)
        script |= scriptSliderBottom;
    return script;
}
