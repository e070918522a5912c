// The run driver: opens the files, reads the forcing into memory, passes
// over it once per spin-up year and once more writing the output, and
// reports progress to the script callback or to the console.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "SlvxInput.h"
#include "SlvxModel.h"

namespace {
const char* const kDefaultInputPath = "./io/input.csv";
const char* const kDefaultOutputPath = "./io/output.csv";
}  // namespace

void SlvxModel::writeHeader() {
    output << "Year, DayOfYear, Hour, Rn, PARin, G, H, LE, NEE, NPP, GPP, APAR, LAI\n";
    output << " , , , W/m2, umol/m2/s, W/m2, W/m2, W/m2, KgC/ha/h, KgC/ha/h, gC/m2/h, MJ/m2/h, m2/m2\n";
}

void SlvxModel::run(EngineContext errorContext) {
    // A zero, negative or undefined step would divide by zero and make the
    // length of a year meaningless.
    if (!(dt > 0)) api_runtime_error(errorContext, "Time step dt must be greater than 0.");
    // Counting down a number so large that subtracting 1 leaves it unchanged
    // would never end.
    if (spinup > 0 && spinup - 1 == spinup)
        api_runtime_error(errorContext, "Spin-up years too large to count down.");

    if (!input.is_open()) {
        input.clear();
        input.open(kDefaultInputPath);
    }
    if (!output.is_open()) {
        output.clear();
        output.open(kDefaultOutputPath, std::ios::out | std::ios::trunc);
    }
    if (input.fail() || output.fail()) {
        // A run that cannot open its files fails, so that a script never
        // takes a run that did nothing for a success. Both streams are
        // closed so that the next io or run starts afresh.
        input.close();
        output.close();
        input.clear();
        output.clear();
        if (callbackContext == nullptr) {
            std::cerr << "Error: failed to open IO files.\n";
            std::cerr.flush();
        }
        api_runtime_error(errorContext, "Failed to open IO files.");
    }

    setUp();
    writeHeader();

    const std::vector<double> records = readSlvxRecords(input);
    const std::size_t count = records.size() / kSlvxInputFields;
    const double recordsPerYear = std::trunc(3600 / dt * 8760);

    if (spinup > 0 && static_cast<double>(count) < recordsPerYear) {
        // Spin-up needs one whole year of forcing; without it the run would
        // write only the headers and look like a success.
        output.flush();
        input.close();
        output.close();
        // %.15g writes every whole count up to 1e15 in full and keeps the
        // sentence whole for the vast counts of a tiny dt.
        char message[200];
        std::snprintf(message, sizeof message,
                      "Input holds %zu records, fewer than the %.15g of one year that spin-up needs.",
                      count, recordsPerYear);
        api_runtime_error(errorContext, message);
    }

    if (spinup > 0) {
        const std::size_t yearCount = static_cast<std::size_t>(recordsPerYear);
        do {
            runRecords(records, yearCount);
            spinup = spinup - 1;
        } while (spinup > 0);
    }
    runRecords(records, count);

    input.close();
    output.close();

    if (callbackContext != nullptr && callbackFunction != nullptr) {
        ScriptValue end = api_create_string(callbackContext, "END");
        api_call_func(callbackContext, callbackFunction, 1, &end);
    }
}

void SlvxModel::runRecords(const std::vector<double>& records, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        copyRecord(&records[i * kSlvxInputFields]);
        if (t_u <= 0) initFirstRecord();
        step();
        reportProgress();
    }
}

void SlvxModel::reportProgress() {
    if (callbackContext != nullptr && callbackFunction != nullptr) {
        char text[128];
        if (spinup > 0)
            std::snprintf(text, sizeof text, "Spin up: %g", spinup);
        else
            std::snprintf(text, sizeof text, "%g, %g, %g", year, day_of_year, hour);
        ScriptValue arg = api_create_string(callbackContext, text);
        api_call_func(callbackContext, callbackFunction, 1, &arg);
    } else {
        std::cout << spinup << " " << year << ", " << day_of_year << ", " << hour << std::endl;
    }
}
