// Number labels of axes and colour bars, and the tick sequence they share.
#pragma once

#include <cstdint>
#include <string>

// The value with `digits` digits after the point, in fixed or exponent
// notation, always with a point as the decimal mark (a GUI host may have
// set a locale that writes a comma). Digits are clamped to 0 ... 17.
std::string luFormatLabel(double value, int64_t digits, bool exponent);

// Ticks at start, start + step, ... up to end, the last one kept although
// adding steps in floating point overshoots it a little (0.3 to 0.6 by 0.1
// gives four); 0 when the step is not above zero or end is below start.
// Counting by index rather than by adding steps ends for any range, even
// one whose step is below the float resolution of its values.
int64_t luTickCount(double start, double end, double step);
// The most ticks an axis draws; tick marks asking for more are refused.
enum : int64_t { luMaxTicks = 10000 };
