/*
 * Formats axis numbers under a thread-local switch to the C numeric locale and counts ticks by
 * division, so host locale and accumulated rounding affect neither.
 */
#include "luLabelFormat.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>

std::string luFormatLabel(double value, int64_t digits, bool exponent) {
    int precision = int(digits < 0 ? 0 : (digits > 17 ? 17 : digits));
    static locale_t plain = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    locale_t previous = plain ? uselocale(plain) : nullptr;
    char text[64];
    std::snprintf(text, sizeof text, exponent ? "%.*e" : "%.*f", precision, value);
    if (previous) uselocale(previous);
    return text;
}

int64_t luTickCount(double start, double end, double step) {
    if (!(step > 0) || !(end >= start)) return 0;
    double spans = (end - start) / step;
    // Negated so that a NaN quotient (infinite end and step) also stops here, before the cast to
    // int64_t.
    if (!(spans < double(luMaxTicks))) return luMaxTicks;
    return int64_t(std::floor(spans + 0.01)) + 1;
}
