/*
 * Gives the tests a shared scratch directory, fixture data written into it on first use, and ways
 * to run a model and read back what it wrote. Fixture sets and output files all sit under one
 * temporary root, which is removed at program exit. A run goes through a fresh output file, whose
 * lines are parsed into records.
 */
#include "TestData.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "FixtureWriter.h"
#include "SerialDay.h"

namespace {
// A temporary directory removed when the test program ends.
struct TemporaryDirectory {
    std::string path;
    TemporaryDirectory()
    {
        // mkdtemp replaces the X's in place, so this must be a writable array.
        char pattern[] = "/tmp/airtrak-unit-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir) throw std::runtime_error("mkdtemp failed");
        path = dir;
    }
    ~TemporaryDirectory()
    {
        // The error_code overload reports failure without throwing, which matters in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& temporaryRoot()
{
    static const TemporaryDirectory root;
    return root.path;
}
}  // namespace

const std::string& testData()
{
    static const std::string root = [] {
        const std::string dir = temporaryRoot() + "/data";
        fixture::writeTestData(dir);
        return dir;
    }();
    return root;
}

std::string temporaryFile(const std::string& stem)
{
    // The counter keeps names distinct within the process: run-1.txt, then run-2.txt.
    static int counter = 0;
    return temporaryRoot() + "/" + stem + "-" + std::to_string(++counter) + ".txt";
}

std::vector<Record> runToRecords(TrajModel& model, int direction, int hours, int releases, int interval, std::string* text)
{
    const std::string path = temporaryFile("run");
    model.openOutput(path.c_str());
    try {
        model.run(direction, hours, releases, interval);
    } catch (const char* text) {
        // Copies the message into an exception; text here is the caught message, hiding the
        // parameter.
        throw std::runtime_error(text);
    }
    // The model's stream is still open, so buffered records must reach the file before it is read.
    std::fflush(model.output);
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    if (text) *text = all.str();
    std::vector<Record> records;
    std::string line;
    std::istringstream lines(all.str());
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        Record r{};
        if (std::sscanf(line.c_str(), "%d,%d,%d,%d,%d,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf", &r.year, &r.month, &r.day,
                        &r.hour, &r.minute, &r.lat, &r.lon, &r.height, &r.pblh, &r.u, &r.v, &r.w, &r.temperature,
                        &r.pressure) != 14)
            throw std::runtime_error("bad record line: " + line);
        records.push_back(r);
    }
    return records;
}

ModelAt::ModelAt(const std::string& set, int resolution, int year, int month, int day, int hour, int minute, int offset)
    : model((testData() + "/" + set).c_str(), resolution)
{
    model.initialize(serialDay(year, month, day) + hour / 24.0 + minute / 1440.0, offset);
}

// Integrates an eastward wind of u0 + t/3600 m/s along the equator, t in seconds: u0 = 10 and t =
// 3600 give 37800 m, about 0.34 degrees.
double linearWindLongitude(double lon0, double u0, double t)
{
    return lon0 + (u0 * t + t * t / 7200.0) * 57.29577951308232 / 6379137.0;
}

std::string commandOutput(const std::string& command)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), p)) out += buffer;
    pclose(p);
    return out;
}

// Exceptions of other types pass through to the caller.
std::string failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const char* text) {
        return text;
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no failure";
}
