// Runs that must fail: bad forcing values, lines that are not records, files
// without records and paths that cannot be opened. Each failure names its
// cause, and the model's numbers stay as they were before the run.
#include <cstring>

#include "SlvxRunFixture.h"

namespace {

// Bytewise, so that a NaN left behind is never equal to what was there.
bool sameValues(const SlvxModelValues& a, const SlvxModelValues& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The forcing text with one field of one line (counted from 1, the header
// being line 1) replaced by `token`, or the whole line when field is -1.
std::string withField(const std::string& text, std::size_t lineNumber, int field, const std::string& token) {
    std::istringstream in(text);
    std::string result, line;
    for (std::size_t n = 1; std::getline(in, line); ++n) {
        if (n == lineNumber) {
            if (field < 0) {
                line = token;
            } else {
                std::vector<std::string> fields;
                std::istringstream split(line);
                for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
                fields[field] = token;
                line.clear();
                for (std::size_t k = 0; k < fields.size(); ++k) line += (k ? "," : "") + fields[k];
            }
        }
        result += line + "\n";
    }
    return result;
}

class SlvxRunFailure : public SlvxRun {
protected:
    // A model that has run one clean day, so that its state is its own.
    void runCleanDay(SlvxModel& model) {
        model.spinup = 0;
        writeInput(makeSlvxForcing(24));
        run(model);
    }
};

TEST_F(SlvxRunFailure, BadForcingIsNamedAndTheModelKeepsItsState) {
    const std::string clean = slvxForcingText(makeSlvxForcing(48));
    const struct {
        int field;  // -1: the whole line
        const char* token;
        const char* failure;
    } cases[] = {
        {kAirTemperature, "NA", "Line 21, column 4 (air temperature): \"NA\" is not a finite number."},
        {kAirTemperature, "abc", "Line 21, column 4 (air temperature): \"abc\" is not a finite number."},
        {kAirTemperature, "nan", "Line 21, column 4 (air temperature): \"nan\" is not a finite number."},
        {kLongwaveIn, "1e400", "Line 21, column 8 (incoming longwave radiation): \"1e400\" is not a finite number."},
        {-1, "2001,1,19,290.5,0.006,2,0,320,0,97500",
         "Line 21 holds 10 values, not the 11 of a record."},
        {-1, "2001,1,19,290.5,0.006,2,0,320,0,97500,380,1",
         "Line 21 holds 12 values, not the 11 of a record (a decimal comma?)."},
        {-1, "2001,1,19,290,5,0.006,2,0,320,0,97500,380",
         "Line 21 holds 12 values, not the 11 of a record (a decimal comma?)."},
        // values that no weather has, which the step would pass on as results
        {kSpecificHumidity, "-1", "Line 21, column 5 (specific humidity): -1 lies outside 0 to 0.1 kg/kg."},
        {kSpecificHumidity, "0.5", "Line 21, column 5 (specific humidity): 0.5 lies outside 0 to 0.1 kg/kg."},
        {kPrecipitation, "1e30",
         "Line 21, column 9 (precipitation): 1e+30 lies outside 0 to 500 mm (500 mm an hour over a step of 3600 s)."},
        {kPrecipitation, "-0.2",
         "Line 21, column 9 (precipitation): -0.2 lies outside 0 to 500 mm (500 mm an hour over a step of 3600 s)."},
        // finite values under which the step would give NaN, or results
        // no weather gives (a pressure in hPa, a temperature in degrees
        // Celsius, a J/m2 slip in the short-wave)
        {kAirPressure, "0", "Line 21, column 10 (air pressure): 0 lies outside 30000 to 110000 Pa."},
        {kAirPressure, "975", "Line 21, column 10 (air pressure): 975 lies outside 30000 to 110000 Pa."},
        {kAirPressure, "1e9", "Line 21, column 10 (air pressure): 1000000000 lies outside 30000 to 110000 Pa."},
        {kAirTemperature, "1e300", "Line 21, column 4 (air temperature): 1e+300 lies outside 180 to 335 K."},
        {kAirTemperature, "-5", "Line 21, column 4 (air temperature): -5 lies outside 180 to 335 K."},
        {kAirTemperature, "17.5", "Line 21, column 4 (air temperature): 17.5 lies outside 180 to 335 K."},
        {kShortwaveIn, "1e6",
         "Line 21, column 7 (incoming shortwave radiation): 1000000 lies outside 0 to 1361 W/m2."},
        {kShortwaveIn, "-1", "Line 21, column 7 (incoming shortwave radiation): -1 lies outside 0 to 1361 W/m2."},
        {kLongwaveIn, "-3", "Line 21, column 8 (incoming longwave radiation): -3 lies outside 0 to 800 W/m2."},
        {kWindSpeed, "-2", "Line 21, column 6 (wind speed): -2 lies outside 0 to 120 m/s."},
        {kCO2, "0", "Line 21, column 11 (CO2 concentration): 0 lies outside 100 to 10000 ppm."},
        {kDayOfYear, "367", "Line 21, column 2 (day of year): 367 lies outside 1 to 366."},
        {kHour, "25", "Line 21, column 3 (hour): 25 lies outside 0 to 24 h."},
        // records that do not follow each other by one step
        {kHour, "21", "Line 21 (2001, day 1, hour 21) does not follow the record before (2001, day 1, hour 18) by "
                      "one step of 3600 s."},
        {kHour, "18", "Line 21 (2001, day 1, hour 18) does not follow the record before (2001, day 1, hour 18) by "
                      "one step of 3600 s."},
        {kDayOfYear, "2", "Line 21 (2001, day 2, hour 19) does not follow the record before (2001, day 1, hour 18) by "
                          "one step of 3600 s."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        SlvxModel model, untouched;
        runCleanDay(model);
        runCleanDay(untouched);
        const SlvxModelValues before = model;
        ASSERT_TRUE(sameValues(before, untouched));

        writeInputText(withField(clean, 21, c.field, c.token));
        std::string failure;
        runFailing(model, &failure);
        EXPECT_EQ(failure, c.failure);
        EXPECT_TRUE(sameValues(model, before));
        EXPECT_FALSE(model.input.is_open());
        EXPECT_FALSE(model.output.is_open());
        for (const auto& row : outputLines()) EXPECT_EQ(row.find("nan"), std::string::npos) << row;

        // a run on clean data goes on as if the failed run had not happened
        writeInputText(clean);
        run(model);
        const auto afterFailure = outputLines();
        run(untouched);
        EXPECT_EQ(afterFailure, outputLines());
        EXPECT_TRUE(sameValues(model, untouched));
    }
}

TEST_F(SlvxRunFailure, ABadValueInTheSpinUpYearIsRefusedBeforeSpinUp) {
    SlvxModel model;
    model.spinup = 2;
    writeInputText(withField(slvxForcingText(makeSlvxForcing(8760)), 5000, kAirPressure, "0"));
    const SlvxModelValues before = model;
    std::string failure;
    const auto progress = runFailing(model, &failure);
    EXPECT_EQ(failure, "Line 5000, column 10 (air pressure): 0 lies outside 30000 to 110000 Pa.");
    EXPECT_EQ(progress.size(), 0u);  // no record ran
    EXPECT_TRUE(outputLines().empty());
    EXPECT_EQ(model.spinup, 2);
    EXPECT_TRUE(sameValues(model, before));
}

// A calm hour is weather, not bad data: the canopy air still mixes with the
// air above as in the lightest wind the model knows, so every row and every
// state value stays finite and the run goes on.
TEST_F(SlvxRunFailure, CalmHoursRunThrough) {
    std::vector<double> records = makeSlvxForcing(48);
    for (std::size_t hour : {3u, 19u, 20u, 47u}) records[hour * kSlvxInputFields + kWindSpeed] = 0;
    SlvxModel model;
    runCleanDay(model);
    writeInput(records);
    std::string failure;
    runFailing(model, &failure);
    EXPECT_EQ(failure, "");
    const auto rows = outputLines();
    EXPECT_EQ(rows.size(), 2u + 48u);
    for (const auto& row : rows) {
        EXPECT_EQ(row.find("nan"), std::string::npos) << row;
        EXPECT_EQ(row.find("inf"), std::string::npos) << row;
    }
    EXPECT_TRUE(model.allFinite());
    EXPECT_GT(model.ustar_a1, 0);  // the last hour was calm, and still turbulent
    EXPECT_GT(model.terms.ga, 0);
}

// A progress callback that fails fails the run: it stops at that call, and
// the model's numbers go back to what they were, as for any failed run.
TEST_F(SlvxRunFailure, AFailingCallbackStopsTheRunAndPutsTheNumbersBack) {
    const struct {
        double spinup;
        std::size_t hours;
        int failingCall;  // 0: the final "END"
        int calls;        // the calls made, the failing one included
    } cases[] = {
        {1, 8760 + 24, 100, 100},  // in the spin-up year
        {0, 48, 30, 30},           // in the output pass
        {0, 48, 48, 48},           // at the last record
        {0, 48, 0, 49},            // at the end of a run that had succeeded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingCall);
        const std::string script = dir + "/progress.kvs";
        std::ofstream(script) << "var calls = 0;\n"
                                 "function progress(text) {\n"
                                 "    calls = calls + 1;\n"
                                 "    if (calls == " << c.failingCall << " || (" << c.failingCall
                              << " == 0 && text == \"END\")) error(\"stopped at \" + text);\n"
                                 "}\n"
                                 "function callCount() { return calls; }\n";
        char error[KV_MESSAGE_SIZE] = "";
        ScriptModule module = api_parse_file(script.c_str(), error);
        ASSERT_NE(module, nullptr) << error;
        ASSERT_TRUE(api_exec_module(module, error)) << error;
        const EngineContext context = api_get_context(module);

        SlvxModel model;
        runCleanDay(model);
        model.spinup = c.spinup;
        const SlvxModelValues before = model;
        model.callbackContext = context;
        model.callbackFunction = api_get_func(context, "progress");
        writeInput(makeSlvxForcing(c.hours));
        std::string failure;
        testing::internal::CaptureStderr();  // the engine reports the callback's own error there
        runFailing(model, &failure);
        const std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_NE(reported.find("stopped at"), std::string::npos) << reported;
        EXPECT_EQ(failure, "The progress callback failed.");
        EXPECT_TRUE(model.callbackFailed);
        EXPECT_TRUE(sameValues(model, before));
        EXPECT_FALSE(model.input.is_open());
        EXPECT_FALSE(model.output.is_open());
        ScriptValue calls = api_call_func(context, api_get_func(context, "callCount"), 0, nullptr);
        EXPECT_EQ(api_get_integer(context, calls), c.calls);
        api_delete_module(module);
    }
}

// A step that leaves a value that is not finite is named by its line; with
// no neighbouring record to compare against, the line alone. The run refuses
// such a record (a pressure of 0) before any step, so the records go to the
// per-record driver directly.
TEST_F(SlvxRunFailure, ALoneRecordThatBreaksTheStepIsNamedByItsLine) {
    SlvxModel model;
    runCleanDay(model);
    std::istringstream text(withField(slvxForcingText(makeSlvxForcing(1)), 2, kAirPressure, "0"));
    SlvxRecords records;
    ASSERT_EQ(readSlvxRecords(text, records), "");
    model.spinup = 1;  // no output row
    model.setUp();
    EXPECT_EQ(model.runRecords(records, 1),
              "Line 2: the record makes the step produce a value that is not a finite number.");
}

TEST_F(SlvxRunFailure, AFileWithoutRecordsWritesNothing) {
    for (const char* text : {"", "year,doy,hour,tair,q,wind,sw,lw,prec,pres,co2\n"}) {
        SlvxModel model;
        runCleanDay(model);
        const SlvxModelValues before = model;
        writeInputText(text);
        std::string failure;
        EXPECT_TRUE(runFailing(model, &failure).empty());
        EXPECT_EQ(failure, "Input holds no records.");
        EXPECT_TRUE(outputLines().empty());
        EXPECT_TRUE(sameValues(model, before));
    }
}

// A path that io gave and that cannot be opened fails the run: the default
// files beside it are neither read nor written.
TEST_F(SlvxRunFailure, AGivenPathThatCannotBeOpenedIsNamed) {
    const std::string here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::filesystem::create_directory("io");
    std::ofstream("io/input.csv") << slvxForcingText(makeSlvxForcing(3));
    const auto defaultOutput = [] {
        std::ifstream in("io/output.csv");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const struct {
        const char* input;
        const char* output;
        const char* failure;
    } cases[] = {
        {"mnie.csv", "out.csv", "Failed to open IO files. \"mnie.csv\" cannot be opened for reading."},
        {"io/input.csv", "no/such/folder/out.csv",
         "Failed to open IO files. \"no/such/folder/out.csv\" cannot be opened for writing."},
        {"", "out.csv", "Failed to open IO files. \"\" cannot be opened for reading."},
        // a folder opens for reading on Linux, but reading it fails
        {"io", "out.csv", "Failed to open IO files. \"io\" cannot be opened for reading: Is a directory."},
        {"mnie.csv", "no/such/folder/out.csv",
         "Failed to open IO files. \"mnie.csv\" cannot be opened for reading. \"no/such/folder/out.csv\" cannot be "
         "opened for writing."},
    };
    for (const auto& c : cases) {
        std::ofstream("io/output.csv") << "kept\n";
        SlvxModel model;
        model.spinup = 0;
        model.openFiles(c.input, c.output);
        testing::internal::CaptureStderr();
        EXPECT_EQ(model.run(), c.failure);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: failed to open IO files.\n");
        EXPECT_EQ(defaultOutput(), "kept\n") << c.input;
        EXPECT_FALSE(model.filesNamed);
    }
    // with no path given, the default paths serve
    SlvxModel model;
    model.spinup = 0;
    std::ostringstream console;
    std::streambuf* old = std::cout.rdbuf(console.rdbuf());
    const std::string failure = model.run();
    std::cout.rdbuf(old);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(defaultOutput().substr(0, 4), "Year");
    std::filesystem::current_path(here);
}

}  // namespace
