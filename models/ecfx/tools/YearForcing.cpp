/*
 * Builds the records as comma-separated text from fixed curves of day and hour, with no random
 * part, so equal arguments give equal text.
 */
#include "YearForcing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ecfx {

std::string yearForcingText(int days, bool observedFlux) {
    std::string text = observedFlux ? "# day hour minute T vpd wind gsr lw rain pressure co2 nee\n"
                                    : "# day hour minute T vpd wind gsr lw rain pressure co2\n";
    char line[256];
    // The bound is inclusive, so the text closes with the midnight after the last day: 365 days
    // give 8761 records, the last wrapping to day 1, hour 0.
    for (int i = 0; i <= days * 24; ++i) {
        const int day = i / 24 % 365 + 1, hour = i % 24;
        const double season = std::sin(2 * M_PI * (day - 105) / 365.0);
        const double sun = std::sin(M_PI * (hour - 6) / 12.0);
        const double gsr = sun > 0 ? (450 + 300 * season) * sun : 0;                         // W m-2
        const double T = 8 + 10 * season + 5 * std::sin(2 * M_PI * (hour - 9) / 24.0);       // °C
        const double rain = day % 5 == 0 && hour >= 8 && hour < 12 ? 2.0 : 0.0;             // mm h-1
        int written = std::snprintf(line, sizeof line, "%d, %d, 0, %.2f, %.3f, %.2f, %.1f, %.1f, %.1f, 99.5, 400",
                                    day, hour, T, 0.2 + 0.8 * std::max(sun, 0.0), 1.5 + (i % 7) * 0.3, gsr,
                                    290 + 3 * T, rain);
        // Appended at the offset already written: 400 W m-2 gives 10.00, and a dark hour a fixed
        // -2.00.
        if (observedFlux)
            written += std::snprintf(line + written, sizeof line - written, ", %.2f", gsr > 0 ? gsr / 40 : -2.0);
        text.append(line, written);
        text += '\n';
    }
    return text;
}

}  // namespace ecfx
