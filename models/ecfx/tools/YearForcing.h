// A generated year of hourly forcing, shared by the benchmark tool and the
// budget tests so that both run the same weather.
#pragma once

#include <string>

namespace ecfx {

// Hourly forcing of `days` days from day 1 00:00: seasonal and daily cycles
// of temperature, radiation and deficit, sky long-wave following the air
// temperature, and a morning of rain every fifth day. With `observedFlux`
// each record ends with an observed NEE column for the correlation callbacks.
std::string yearForcingText(int days, bool observedFlux);

}  // namespace ecfx
