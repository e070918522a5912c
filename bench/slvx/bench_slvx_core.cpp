// The forest model's time step alone (no file, no progress): 31 passes over
// one year of hourly forcing, the work of the default 30-year spin-up run.
#include <chrono>
#include <cstdio>

#include "SlvxForcing.h"
#include "SlvxModel.h"

int main() {
    const std::vector<double> records = makeSlvxForcing(8760);
    SlvxModel model;
    model.spinup = 1;  // keeps the step from writing rows
    model.setUp();
    const auto start = std::chrono::steady_clock::now();
    std::size_t steps = 0;
    for (int pass = 0; pass < 31; ++pass)
        for (std::size_t i = 0; i < 8760; ++i, ++steps) {
            model.copyRecord(&records[i * 11]);
            if (model.t_u <= 0) model.initFirstRecord();
            model.step();
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("model steps alone: %.3f s, %.0f steps/s (c_u %.6f)\n", seconds, steps / seconds, model.c_u);
    return 0;
}
