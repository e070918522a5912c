/*
 * Gives each test its own folder and synthetic forcing, and reads back the files a run leaves
 * there. TestSite ties this together: it empties a folder, hands the site a recording callback and
 * writes the forcing file, which the test then loads itself after setting any answers. Output
 * files come back as raw text, as title or data lines, or as rows of numbers.
 */
#include "SiteFixture.h"

#include "YearForcing.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace ecfx::test {

namespace {

// One folder per test process, removed when it ends, so that two builds
// running these tests at once on one machine never share a folder.
struct ProcessFolder {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ecfx-test-" + std::to_string(getpid()));
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the process.
    ~ProcessFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

std::string freshFolder(const std::string& name) {
    // Made on the first call and destroyed at normal program exit, so folders of all tests in the
    // process stay available until then.
    static const ProcessFolder root;
    const std::filesystem::path dir = root.path / name;
    // Clears what an earlier call with the same name left, so a second call with that name deletes
    // the first one's files.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}

// A file that can't be opened gives an empty string, not an error.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// An empty line counts as data, since it has no leading "#". A missing file gives no lines.
static std::vector<std::string> linesWhere(const std::string& path, bool titles) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if ((!line.empty() && line[0] == '#') == titles) lines.push_back(line);
    return lines;
}

std::vector<std::string> dataLines(const std::string& path) { return linesWhere(path, false); }
std::vector<std::string> titleLines(const std::string& path) { return linesWhere(path, true); }

std::vector<std::vector<double>> dataValues(const std::string& path) {
    std::vector<std::vector<double>> rows;
    for (std::string line : dataLines(path)) {
        for (char& ch : line)
            if (ch == ',') ch = ' ';
        std::vector<double> row;
        for (const std::string& token : splitTokens(line)) row.push_back(toDouble(token));
        rows.push_back(row);
    }
    return rows;
}

std::string forcingText(const ForcingSpec& spec) {
    std::string text = "# day hour minute T vpd wind gsr lw prec p co2 nee\n";
    // Both ends are included: 2 days at 3600 s give n = 48 and 49 records, the last at midnight
    // closing the final interval.
    const int n = spec.days * 86400 / spec.step;
    char line[256];
    for (int i = 0; i <= n; ++i) {
        const int t = i * spec.step;
        int day = spec.firstDay + t / 86400;
        // Day 366 becomes day 1. One subtraction is enough only while the run ends before a second
        // year's end.
        if (day > 365) day -= 365;
        const int hour = t % 86400 / 3600, minute = t % 3600 / 60;
        const double h = hour + minute / 60.0;
        // Zero at 6:00 and 18:00, 1 at noon and negative at night, so radiation is cut off at zero
        // and peaks at 700. Temperature lags behind, from 9 at 3:00 to 21 at 15:00.
        const double sun = std::sin(M_PI * (h - 6) / 12);
        const double gsr = sun > 0 ? 700 * sun : 0;
        const double T = 15 + 6 * std::sin(2 * M_PI * (h - 9) / 24);
        // The 14:00 record is already dry. At the hourly default the records of 10:00 to 13:00
        // carry 3 mm per hour, 12 mm in all.
        const double rain = (t / 86400 == 1 && hour >= 10 && hour < 14) ? spec.rain : 0;
        const int written = std::snprintf(line, sizeof line, "%d, %d, %d, %.3f, %.3f, %.2f, %.2f, %.1f, %g, %.2f, %.1f",
                                          day, hour, minute, T, 0.3 + 0.9 * std::max(sun, 0.0), 2.5, gsr, 320.0, rain,
                                          100.0, 390.0);
        // Appends exactly the length snprintf returned, which holds as long as the row fits the
        // buffer.
        text.append(line, written);
        if (spec.observed) {
            std::snprintf(line, sizeof line, ", %.3f", gsr > 0 ? gsr / 50 : -3.0);
            text += line;
        }
        text += '\n';
    }
    return text;
}

// The qualifier is needed: a plain call would find this one-argument function first and not
// compile.
std::string yearForcingText(int days) { return ecfx::yearForcingText(days, false); }

bool RecordingCallback::parameter(const std::string& file, const std::string& key, const std::string& value,
                                  const std::string& remark, std::string& replacement) {
    // Logged before the lookup, so queries without an answer are recorded too. For those, false is
    // returned and replacement stays untouched.
    ++queriesPerFile[file];
    queries.push_back({file, key, value, remark});
    auto it = answers.find(file + "/" + key);
    if (it == answers.end()) return false;
    replacement = it->second;
    return true;
}

TestSite::TestSite(const std::string& name, const ForcingSpec& spec) : dir(freshFolder(name)) {
    auto callback = std::make_unique<RecordingCallback>();
    // The plain pointer is taken before ownership moves to the site, so calls is valid only while
    // the site keeps this callback.
    calls = callback.get();
    site.callback = std::move(callback);
    writeText(dir + "forcing.txt", forcingText(spec));
}

}  // namespace ecfx::test
