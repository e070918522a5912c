// A forest model run over real files in a temporary folder of its own.
#ifndef SLVX_TEST_RUN_FIXTURE_H
#define SLVX_TEST_RUN_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "SlvxForcing.h"
#include "SlvxModel.h"

// A value's index in a row of outputRows() is the place of its title here, counted from 0: 3 is
// Rn, 5 is G, 6 is H and 7 is LE.
inline const char* const kHeader = "Year, DayOfYear, Hour, Rn, PARin, G, H, LE, NEE, NPP, GPP, APAR, LAI";
inline const char* const kUnits =
    " , , , W/m2, umol/m2/s, W/m2, W/m2, W/m2, KgC/ha/h, KgC/ha/h, gC/m2/h, MJ/m2/h, m2/m2";

// A test first writes the input, then runs a model, then reads the output file back. Each test has
// its own folder, so no file carries over from one to the next.
class SlvxRun : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp ? tmp : "/tmp") + "/slvx-run-XXXXXX";
        // mkdtemp replaces the six X in place, so it needs a writable buffer, and pattern holds
        // the real folder name only after the call.
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string inputPath() const { return dir + "/input.csv"; }
    std::string outputPath() const { return dir + "/output.csv"; }

    void writeInput(const std::vector<double>& records) {
        writeInputText(slvxForcingText(records));
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // model opens it.
    void writeInputText(const std::string& text) { std::ofstream(inputPath()) << text; }

    // Runs without a callback and returns the console progress lines.
    std::vector<std::string> run(SlvxModel& model) {
        std::string failure;
        const auto progress = runFailing(model, &failure);
        EXPECT_EQ(failure, "");
        return progress;
    }
    std::vector<std::string> runFailing(SlvxModel& model, std::string* failure) {
        model.openFiles(inputPath(), outputPath());
        std::ostringstream console;
        std::streambuf* old = std::cout.rdbuf(console.rdbuf());
        *failure = model.run();
        // The old buffer goes back before console is destroyed; std::cout would otherwise write
        // into a dead one.
        std::cout.rdbuf(old);
        return lines(console.str());
    }

    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> result;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) result.push_back(line);
        return result;
    }
    std::vector<std::string> outputLines() const {
        std::ifstream in(outputPath());
        std::stringstream text;
        text << in.rdbuf();
        return lines(text.str());
    }
    // The 13 values of each output row (after the two title lines); a row
    // that does not read as 13 numbers fails the test and is left out.
    std::vector<std::vector<double>> outputRows() const {
        std::vector<std::vector<double>> rows;
        const auto text = outputLines();
        for (std::size_t r = 2; r < text.size(); ++r) {
            std::istringstream in(text[r]);
            std::vector<double> v(13);
            char comma;
            for (int j = 0; j < 13; ++j) {
                in >> v[j];
                if (j < 12) in >> comma;
            }
            // A stream that failed once stays failed, so this one check after the loop covers all
            // 13 values and the 12 commas between them.
            EXPECT_TRUE(in) << text[r];
            if (in) rows.push_back(v);
        }
        return rows;
    }

    std::string dir;
};

#endif
