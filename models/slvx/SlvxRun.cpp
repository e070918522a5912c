// The run driver: opens the files, reads the forcing into memory, passes
// over it once per spin-up year and once more writing the output, and
// reports progress to the script callback or to the console.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <iostream>
#include <string>

#include "SlvxInput.h"
#include "SlvxModel.h"
#include "kvscriptfile.h"

namespace {
const char* const kDefaultInputPath = "./io/input.csv";
const char* const kDefaultOutputPath = "./io/output.csv";
const char* const kOpenFailure = "Failed to open IO files.";
const char* const kCallbackFailure = "The progress callback failed.";

// A file through the host's check of the files scripts name; the stream
// reopens exactly the file checked. False when the host refused it; why it
// did not open goes to reason (kvfile::reasonSuffix).
template <class Stream>
bool openChecked(Stream& stream, const std::string& path, int mode, std::ios::openmode how, std::string& reason) {
    kvfile::File file(path, mode);
    reason.clear();
    if (file) {
        stream.open(file.name(), how);
        if (!stream.is_open()) reason = kvfile::reasonSuffix(std::strerror(errno));
    } else {
        stream.setstate(std::ios::failbit);
        reason = kvfile::reasonSuffix(file.message());
    }
    return !file.refused();
}

bool openChecked(kvfile::OutputStream& stream, const std::string& path, std::string& reason) {
    stream.open(path, KV_OPEN_WRITE);
    reason = stream.is_open() ? "" : kvfile::reasonSuffix(stream.message());
    return !stream.refused();
}
}  // namespace

void SlvxModel::writeHeader() {
    output << "Year, DayOfYear, Hour, Rn, PARin, G, H, LE, NEE, NPP, GPP, APAR, LAI\n";
    output << " , , , W/m2, umol/m2/s, W/m2, W/m2, W/m2, KgC/ha/h, KgC/ha/h, gC/m2/h, MJ/m2/h, m2/m2\n";
}

void SlvxModel::openFiles(const std::string& inputFile, const std::string& outputFile) {
    // A stream still open from an earlier io is closed first, so that a
    // second io before a run names the files of the next run.
    closeFiles();
    filesNamed = true;
    inputPath = inputFile;
    outputPath = outputFile;
    // Nothing is written when the input is refused.
    if (!openChecked(input, inputPath, KV_OPEN_READ, std::ios::in, inputReason)) return;
    if (!openChecked(output, outputPath, outputReason)) input.close();
}

void SlvxModel::closeFiles() {
    input.close();
    output.close();
    input.clear();
    output.clear();
    filesNamed = false;
    inputPath.clear();
    outputPath.clear();
    inputReason.clear();
    outputReason.clear();
}

std::string SlvxModel::run() {
    callbackFailed = false;
    // Parameters the step cannot run are refused before any file is opened.
    const std::string parameterFailure = parameterProblem();
    if (!parameterFailure.empty()) return parameterFailure;

    // The default paths serve only when io gave none: a path that was given
    // and cannot be opened is the run's failure, never a silent switch to
    // other files.
    const std::string inputName = filesNamed ? inputPath : kDefaultInputPath;
    const std::string outputName = filesNamed ? outputPath : kDefaultOutputPath;
    bool refused = false;
    if (!input.is_open() && !filesNamed) {
        input.clear();
        refused = !openChecked(input, kDefaultInputPath, KV_OPEN_READ, std::ios::in, inputReason);
    }
    if (!output.is_open() && !filesNamed && !refused) {
        output.clear();
        openChecked(output, kDefaultOutputPath, outputReason);
    }
    // A folder opens for reading but fails the first read, which would pass
    // for an input without records: peek finds it.
    if (input.is_open() && !input.fail()) input.peek();
    const bool inputFailed = !input.is_open() || input.fail() || input.bad();
    const bool outputFailed = !output.is_open() || output.fail();
    if (inputFailed || outputFailed) {
        // Both streams are closed so that the next io or run starts afresh.
        const std::string inputWhy = inputReason, outputWhy = outputReason;
        closeFiles();
        if (callbackContext == nullptr) {
            std::cerr << "Error: failed to open IO files.\n";
            std::cerr.flush();
        }
        std::string text = kOpenFailure;
        if (inputFailed) text += " \"" + inputName + "\" cannot be opened for reading" + inputWhy + ".";
        if (outputFailed) text += " \"" + outputName + "\" cannot be opened for writing" + outputWhy + ".";
        return text;
    }

    // Bad forcing fails before anything is set up or written.
    SlvxRecords records;
    std::string inputFailure = readSlvxRecords(input, records);
    if (inputFailure.empty()) inputFailure = checkSlvxRecords(records, dt);
    if (!inputFailure.empty()) {
        closeFiles();
        return inputFailure;
    }
    const std::size_t count = records.count();
    const double recordsPerYear = std::trunc(3600 / dt * 8760);
    if (spinup > 0 && static_cast<double>(count) < recordsPerYear) {
        // Spin-up needs one whole year of forcing; without it the run would
        // write only the headers and look like a success. %.15g writes every
        // whole count up to 1e15 in full and keeps the sentence whole for the
        // vast counts of a tiny dt.
        closeFiles();
        char message[200];
        std::snprintf(message, sizeof message,
                      "Input holds %zu records, fewer than the %.15g of one year that spin-up needs.", count,
                      recordsPerYear);
        return message;
    }
    const std::string spacingFailure = checkSlvxSpacing(records, dt);
    if (!spacingFailure.empty()) {
        closeFiles();
        return spacingFailure;
    }

    // A failed run puts every number back, so that the object runs on clean
    // data as if the failed run had not happened.
    const SlvxModelValues beforeRun = *this;
    setUp();
    writeHeader();

    std::string failure;
    if (spinup > 0) {
        const std::size_t yearCount = static_cast<std::size_t>(recordsPerYear);
        do {
            failure = runRecords(records, yearCount);
            spinup = spinup - 1;
        } while (failure.empty() && spinup > 0);
    }
    if (failure.empty()) failure = runRecords(records, count);

    closeFiles();
    if (!failure.empty()) {
        static_cast<SlvxModelValues&>(*this) = beforeRun;
        return failure;
    }

    if (callbackContext != nullptr && callbackFunction != nullptr) {
        // api_call_func gives no value when the function failed; a script
        // takes the run for failed then, so the numbers go back too.
        ScriptValue end = api_create_string(callbackContext, "END");
        if (api_call_func(callbackContext, callbackFunction, 1, &end) == nullptr) {
            callbackFailed = true;
            static_cast<SlvxModelValues&>(*this) = beforeRun;
            return kCallbackFailure;
        }
    }
    return "";
}

std::string SlvxModel::runRecords(const SlvxRecords& records, std::size_t count) {
    // before[i % 2] holds the numbers before record i, and the other the
    // numbers before the record ahead of it: a failed step is traced from
    // them to its cause.
    SlvxModelValues before[2];
    for (std::size_t i = 0; i < count; ++i) {
        before[i % 2] = *this;
        copyRecord(records.record(i));
        if (t_u <= 0) initFirstRecord();
        if (!step()) return stepFailureText(records, i, before[(i + 1) % 2], before[i % 2]);
        // A failed callback fails the run: going on would spend every later
        // record on calls that the engine no longer makes.
        if (!reportProgress()) {
            callbackFailed = true;
            return kCallbackFailure;
        }
    }
    return "";
}

bool SlvxModel::stepsFiniteWith(const SlvxRecords& records, std::size_t first, std::size_t last,
                                const SlvxModelValues& start, int field) {
    // the value that the record next to `first` holds in that field
    const std::size_t neighbour = first > 0 ? first - 1 : first + 1;
    if (records.record(neighbour)[field] == records.record(first)[field]) return false;
    static_cast<SlvxModelValues&>(*this) = start;
    for (std::size_t k = first; k <= last; ++k) {
        double record[kSlvxInputFields];
        for (int f = 0; f < kSlvxInputFields; ++f) record[f] = records.record(k)[f];
        if (k == first) record[field] = records.record(neighbour)[field];
        copyRecord(record);
        if (t_u <= 0) initFirstRecord();
        advance();
        if (!allFinite()) return false;
    }
    return true;
}

std::string SlvxModel::stepFailureText(const SlvxRecords& records, std::size_t i, const SlvxModelValues& beforePrevious,
                                       const SlvxModelValues& beforeRecord) {
    const std::string effect = "makes the step produce a value that is not a finite number.";
    // The cause is the first value whose change (to the value of the record
    // next to it) lets the steps pass: of this record, else of the record
    // before, whose step can leave a state that only the next step breaks.
    if (records.count() > 1) {
        const struct {
            std::size_t first;
            const SlvxModelValues& start;
        } candidates[] = {{i, beforeRecord}, {i > 0 ? i - 1 : i, beforePrevious}};
        for (std::size_t n = 0; n < (i > 0 ? 2u : 1u); ++n) {
            const auto& c = candidates[n];
            for (int field = 0; field < kSlvxInputFields; ++field) {
                if (!stepsFiniteWith(records, c.first, i, c.start, field)) continue;
                return slvxValuePlace(records.lines[c.first], field) + ": " +
                       slvxNumberText(records.record(c.first)[field]) + " " + effect;
            }
        }
    }
    return "Line " + std::to_string(records.lines[i]) + ": the record " + effect;
}

bool SlvxModel::reportProgress() {
    if (callbackContext != nullptr && callbackFunction != nullptr) {
        char text[128];
        if (spinup > 0)
            std::snprintf(text, sizeof text, "Spin up: %g", spinup);
        else
            std::snprintf(text, sizeof text, "%g, %g, %g", year, day_of_year, hour);
        ScriptValue arg = api_create_string(callbackContext, text);
        return api_call_func(callbackContext, callbackFunction, 1, &arg) != nullptr;
    }
    std::cout << spinup << " " << year << ", " << day_of_year << ", " << hour << std::endl;
    return true;
}
