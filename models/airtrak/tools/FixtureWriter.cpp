/*
 * Writes the NetCDF field files that the trajectory tests read. writeTestData takes a set of
 * fields given as functions of hour, level, latitude and longitude, and writeFieldSeries turns it
 * into one file for each data time. writeFieldFile samples the functions on the grid, lets the
 * set's alter hook change the dimensions and variables, and hands them to writeNetcdf. Hours count
 * from 2007-01-02 00 UTC throughout, so series with different starts agree on the wind at a given
 * time. The faulty sets are the linear set with one change made through that hook.
 */
#include "FixtureWriter.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace fixture {

namespace {
constexpr double kEarthRadius_m = 6379137.0;  // the model's radius
// This is -Rd/g, the factor in w = T * omega * (-Rd/g) / p. It is negative because pressure falls
// with height, so a positive omega means sinking.
constexpr double kOmegaToW = -29.187755102040818;
constexpr double kPi = 3.14159265358979323846;

// Turns a NetCDF status into an exception that names the item being written, so a fixture that
// could not be written ends the program's work on it at once.
void check(int status, const std::string& what)
{
    if (status != NC_NOERR) throw std::runtime_error(what + ": " + nc_strerror(status));
}

// Each value is computed from the first one and not from its neighbour, so rounding does not build
// up along the axis. axis(-10, 2, 11) runs from -10 to 10.
std::vector<double> axis(double first, double step, int count)
{
    std::vector<double> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) values[static_cast<size_t>(i)] = first + i * step;
    return values;
}

// Returns a pointer into the vector, which is valid until a variable is added or erased, or null
// if the name is absent. The callers below use the result without a test, so the name has to be in
// the set.
Variable* find(std::vector<Variable>& variables, const std::string& name)
{
    for (Variable& v : variables)
        if (v.name == name) return &v;
    return nullptr;
}
}  // namespace

void writeNetcdf(const std::string& path, const std::vector<Dimension>& dimensions, const std::vector<Variable>& variables,
                 int format)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int id = 0;
    // An existing file of the same name is overwritten, so the data can be written again over an
    // earlier run. The format flag selects the NetCDF file type.
    check(nc_create(path.c_str(), NC_CLOBBER | format, &id), "create " + path);
    // Kept in the order of dimensions, so that a position found by name also gives the id.
    std::vector<int> dimensionIds;
    for (const Dimension& d : dimensions) {
        int dimId = 0;
        check(nc_def_dim(id, d.name.c_str(), d.length, &dimId), "dimension " + d.name);
        dimensionIds.push_back(dimId);
    }
    std::vector<int> variableIds;
    for (const Variable& v : variables) {
        std::vector<int> ids;
        for (const std::string& name : v.dimensions) {
            size_t i = 0;
            while (i < dimensions.size() && dimensions[i].name != name) ++i;
            // A variable naming a dimension that is not in the list is a mistake in the fixture
            // itself and stops the writing.
            if (i == dimensions.size()) throw std::runtime_error("no dimension " + name);
            ids.push_back(dimensionIds[i]);
        }
        int varId = 0;
        check(nc_def_var(id, v.name.c_str(), v.type, static_cast<int>(ids.size()), ids.data(), &varId), "variable " + v.name);
        // Attribute values are held as doubles and converted to the type to be stored. For NC_CHAR
        // each number is one character code, and a type not listed here is written as short.
        for (const Attribute& a : v.attributes) {
            if (a.type == NC_DOUBLE) {
                check(nc_put_att_double(id, varId, a.name.c_str(), NC_DOUBLE, a.values.size(), a.values.data()), a.name);
            } else if (a.type == NC_FLOAT) {
                std::vector<float> f(a.values.begin(), a.values.end());
                check(nc_put_att_float(id, varId, a.name.c_str(), NC_FLOAT, f.size(), f.data()), a.name);
            } else if (a.type == NC_INT) {
                std::vector<int> n(a.values.begin(), a.values.end());
                check(nc_put_att_int(id, varId, a.name.c_str(), NC_INT, n.size(), n.data()), a.name);
            } else if (a.type == NC_CHAR) {
                const std::string text(a.values.begin(), a.values.end());
                check(nc_put_att_text(id, varId, a.name.c_str(), text.size(), text.data()), a.name);
            } else {
                std::vector<short> n(a.values.begin(), a.values.end());
                check(nc_put_att_short(id, varId, a.name.c_str(), NC_SHORT, n.size(), n.data()), a.name);
            }
        }
        variableIds.push_back(varId);
    }
    // Dimensions, variables and attributes are all defined by now; in the classic format data can
    // be written only after define mode has ended.
    check(nc_enddef(id), "enddef");
    // variableIds was filled in the order of variables, so the index k serves both.
    for (size_t k = 0; k < variables.size(); ++k) {
        const Variable& v = variables[k];
        const int varId = variableIds[k];
        // The library reads as many values as the variable's dimensions multiply to, for example 5
        // * 11 * 21 = 1155, and does not know the length of the vector. An alter hook that changes
        // dimensions must therefore change the values to match.
        if (v.type == NC_DOUBLE) {
            check(nc_put_var_double(id, varId, v.values.data()), "write " + v.name);
        } else if (v.type == NC_FLOAT) {
            std::vector<float> f(v.values.begin(), v.values.end());
            check(nc_put_var_float(id, varId, f.data()), "write " + v.name);
        } else if (v.type == NC_SHORT) {
            std::vector<short> s;
            // Rounds to the nearest integer, since a plain cast would turn 599.9999 into 599. The
            // values must already be packed and fit a short.
            for (double x : v.values) s.push_back(static_cast<short>(std::lround(x)));
            check(nc_put_var_short(id, varId, s.data()), "write " + v.name);
        } else {
            std::vector<int> n;
            for (double x : v.values) n.push_back(static_cast<int>(std::lround(x)));
            check(nc_put_var_int(id, varId, n.data()), "write " + v.name);
        }
    }
    // The close is checked as well, because buffered data may reach the disk only now.
    check(nc_close(id), "close " + path);
}

void writeFieldFile(const std::string& path, const FieldSet& set, double hour)
{
    const int L = set.levelCount();
    const int nLat = static_cast<int>(set.lat.size()), nLon = static_cast<int>(set.lon.size());
    std::vector<Dimension> dims = {{"lev", static_cast<size_t>(L)}, {"lat", static_cast<size_t>(nLat)}, {"lon", static_cast<size_t>(nLon)}};
    std::vector<Variable> vars;
    // A set has either hybrid levels, with pressure A + B * surface pressure, or fixed pressure
    // levels. An empty pressure list selects the hybrid form.
    if (set.pressure.empty()) {
        vars.push_back({"A", {"lev"}, NC_DOUBLE, set.A, {}});
        vars.push_back({"B", {"lev"}, NC_DOUBLE, set.B, {}});
    } else {
        vars.push_back({"Pre", {"lev"}, NC_DOUBLE, set.pressure, {}});
    }
    vars.push_back({"Lat", {"lat"}, NC_DOUBLE, set.lat, {}});
    vars.push_back({"Lon", {"lon"}, NC_DOUBLE, set.lon, {}});
    // Longitude varies fastest, then latitude, then level, so value i lies in column i % 21 and
    // row (i / 21) % 11 on the usual grid. Several of the alterations below rely on this order.
    auto grid3 = [&](const char* name, const Field3& f) {
        Variable v{name, {"lev", "lat", "lon"}, NC_FLOAT, {}, {}};
        for (int k = 0; k < L; ++k)
            for (double la : set.lat)
                for (double lo : set.lon) v.values.push_back(f(hour, k, la, lo));
        vars.push_back(v);
    };
    auto grid2 = [&](const char* name, const Field2& f) {
        // A surface field without a function is left out of the file. grid3 has no such test, so
        // the five fields on levels must be given in every set.
        if (!f) return;
        Variable v{name, {"lat", "lon"}, NC_FLOAT, {}, {}};
        for (double la : set.lat)
            for (double lo : set.lon) v.values.push_back(f(hour, la, lo));
        vars.push_back(v);
    };
    grid3("UWND", set.u);
    grid3("VWND", set.v);
    grid3("WWND", set.omega);
    grid3("HGTS", set.height);
    grid3("TEMP", set.temperature);
    grid2("PRSS", set.surfacePressure);
    grid2("U10M", set.u10);
    grid2("V10M", set.v10);
    grid2("T02M", set.t2);
    grid2("SHGT", set.surfaceHeight);
    grid2("W10M", set.omega10);
    grid2("PBLH", set.pblh);
    // Comes last, when all variables hold their values, so that a change can reach anything in the
    // file.
    if (set.alter) set.alter(dims, vars);
    writeNetcdf(path, dims, vars, set.format);
}

void writeFieldSeries(const std::string& directory, const FieldSet& set, int year, int month, int day, int hour,
                      int count, int stepHours, bool yearFolders)
{
    std::tm first{};
    first.tm_year = year - 1900;
    first.tm_mon = month - 1;
    first.tm_mday = day;
    first.tm_hour = hour;
    // timegm reads the date as UTC, so the file names do not depend on the time zone of the
    // machine.
    const time_t start = timegm(&first);
    std::tm epoch{};  // the fields are functions of the hours since 2007-01-02 00 UTC
    epoch.tm_year = 107;
    epoch.tm_mon = 0;
    epoch.tm_mday = 2;
    // Negative for a start before the epoch: 2007-01-01 18 UTC gives -6.
    const double startHour = static_cast<double>(start - timegm(&epoch)) / 3600.0;
    for (int n = 0; n < count; ++n) {
        // Steps are added in seconds and turned back into a date, which carries them over the ends
        // of days, months and years.
        const time_t when = start + static_cast<time_t>(n) * stepHours * 3600;
        std::tm t{};
        gmtime_r(&when, &t);
        char name[96];
        const int y = t.tm_year + 1900, m = t.tm_mon + 1;
        // The time 2007-01-31 12 UTC becomes /2007/200701/2007013112.cdf with year folders and
        // /200701/2007013112.cdf without.
        if (yearFolders)
            std::snprintf(name, sizeof(name), "/%d/%d%02d/%d%02d%02d%02d.cdf", y, y, m, y, m, t.tm_mday, t.tm_hour);
        else
            std::snprintf(name, sizeof(name), "/%d%02d/%d%02d%02d%02d.cdf", y, m, y, m, t.tm_mday, t.tm_hour);
        // The first file of a series starting at hour -6 is sampled at -6, the next at 0 with a
        // step of 6, and so on.
        writeFieldFile(directory + name, set, startHour + static_cast<double>(n) * stepHours);
    }
}

// Gives a west wind of 5 m/s at hour 0 that grows by 1 m/s an hour and is the same everywhere,
// with no other motion. Being linear in time, it is reproduced exactly by linear interpolation
// between data times. The regional grid covers 10S to 10N and 0 to 40E, and most other sets start
// from this one.
FieldSet linearWindSet()
{
    FieldSet s;
    s.lat = axis(-10, 2, 11);
    s.lon = axis(0, 2, 21);
    // With the surface pressure of 100000 Pa the five levels lie at 100000, 91000, 75000, 50000
    // and 20000 Pa.
    s.A = {0, 1000, 5000, 10000, 20000};
    s.B = {1.0, 0.9, 0.7, 0.4, 0.0};
    // Static, so that the lambdas can read the tables without a capture and the tables outlive
    // this call.
    static const double T[] = {288, 282, 272, 252, 220};
    static const double Z[] = {0, 800, 2400, 5500, 11800};
    s.u = [](double h, int, double, double) { return 5.0 + h; };
    s.v = [](double, int, double, double) { return 0.0; };
    s.omega = [](double, int, double, double) { return 0.0; };
    s.temperature = [](double, int k, double, double) { return T[k]; };
    s.height = [](double, int k, double, double) { return Z[k]; };
    s.surfacePressure = [](double, double, double) { return 100000.0; };
    return s;
}

// Has the same wind as the linear set, but on fixed pressure levels and with all the surface
// fields. East of 30 degrees the ground lies at 2000 m, so the levels at 110 m and 1500 m are
// below it there, which tests the handling of levels under the ground.
FieldSet pressureLevelSet()
{
    FieldSet s;
    s.lat = axis(-10, 2, 11);
    s.lon = axis(0, 2, 21);
    s.pressure = {1000, 850, 700, 500, 300};
    static const double T[] = {288, 280, 270, 255, 230};
    static const double Z[] = {110, 1500, 3000, 5600, 9200};
    auto highGround = [](double lon) { return lon >= 30.0; };
    s.u = [](double h, int, double, double) { return 5.0 + h; };
    s.v = [](double, int, double, double) { return 0.0; };
    s.omega = [](double, int, double, double) { return 0.0; };
    s.temperature = [](double, int k, double, double) { return T[k]; };
    s.height = [](double, int k, double, double) { return Z[k]; };
    s.surfacePressure = [=](double, double, double lon) { return highGround(lon) ? 80000.0 : 101300.0; };
    s.u10 = [](double h, double, double) { return 5.0 + h; };
    s.v10 = [](double, double, double) { return 0.0; };
    s.t2 = [=](double, double, double lon) { return highGround(lon) ? 275.0 : 290.0; };
    s.surfaceHeight = [=](double, double, double lon) { return highGround(lon) ? 2000.0 : 0.0; };
    s.omega10 = [](double, double, double) { return 0.0; };
    s.pblh = [](double, double, double) { return 800.0; };
    return s;
}

// Replaces grid and wind of the linear set and keeps its levels and temperatures. Along meridian 0
// the wind is due north at about 38.7 m/s and along 180 due south at the same speed, with no east
// component on either. Using the model's own radius makes the rate exactly 30 degrees a day.
FieldSet rotationSet()
{
    FieldSet s = linearWindSet();
    s.lat = axis(-90, 10, 19);
    // Ends at 350, as 360 would repeat the first column.
    s.lon = axis(0, 10, 36);
    // Rotation about the axis through (0N, 90E): 30 degrees a day along the
    // meridians 0 and 180, over both poles.
    const double omega = kPi / 6.0 / 86400.0;  // rad/s
    s.u = [=](double, int, double lat, double lon) {
        return omega * kEarthRadius_m * std::sin(lon * kPi / 180) * std::sin(lat * kPi / 180);
    };
    s.v = [=](double, int, double, double lon) { return omega * kEarthRadius_m * std::cos(lon * kPi / 180); };
    return s;
}

FieldSet sinkingSet()
{
    FieldSet s = linearWindSet();
    s.u = [](double, int, double, double) { return 0.0; };
    // A copy for the lambda to keep by value: s is gone once the function returns, and the
    // temperatures and pressures are needed each time omega is computed.
    const FieldSet base = s;
    // omega such that w = T omega (-Rd/g) / p is -0.01 m/s on every level.
    s.omega = [base](double h, int k, double lat, double lon) {
        const double p = base.A[static_cast<size_t>(k)] + base.B[static_cast<size_t>(k)] * base.surfacePressure(h, lat, lon);
        // On the lowest level p is 100000 Pa and T is 288 K, so omega is -1000 / (288 * -29.1878)
        // = 0.119 Pa/s.
        return -0.01 * p / (base.temperature(h, k, lat, lon) * kOmegaToW);
    };
    return s;
}

namespace {

FieldSet withAlteration(std::function<void(std::vector<Dimension>&, std::vector<Variable>&)> alter)
{
    FieldSet s = linearWindSet();
    s.alter = std::move(alter);
    return s;
}

// Writes one short series for each fault, in a directory named after it. Each case starts from a
// fresh linear set, so the change made by its alter function is the only difference from a file
// the model can read.
void writeFaultySets(const std::string& root)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<Dimension>&, std::vector<Variable>&)> alter;
    };
    const std::vector<Case> cases = {
        {"bad_scale_float", [](auto&, auto& v) { find(v, "UWND")->attributes.push_back({"scale_factor", NC_FLOAT, {1.0}}); }},
        {"bad_attribute_length",
         [](auto&, auto& v) { find(v, "UWND")->attributes.push_back({"add_offset", NC_DOUBLE, {0.0, 1.0}}); }},
        {"bad_missing_short",
         [](auto&, auto& v) { find(v, "TEMP")->attributes.push_back({"missing_value", NC_SHORT, {-32768}}); }},
        {"bad_lat_uneven", [](auto&, auto& v) { find(v, "Lat")->values[5] += 0.5; }},
        {"bad_lat_float", [](auto&, auto& v) { find(v, "Lat")->type = NC_FLOAT; }},
        {"bad_lon_westward",
         [](auto&, auto& v) {
             // Runs from 40 down to 0 with the same 21 points and an even step, so nothing but the
             // direction is wrong.
             auto& lon = find(v, "Lon")->values;
             for (size_t i = 0; i < lon.size(); ++i) lon[i] = 40.0 - 2.0 * static_cast<double>(i);
         }},
        {"bad_lat_long",
         [](auto& d, auto& v) {
             // The long axis gets a dimension of its own, since lengthening lat would no longer
             // match the other variables. Its 1025 points run from -10 to 0.24.
             d.push_back({"biglat", 1025});
             Variable* lat = find(v, "Lat");
             lat->dimensions = {"biglat"};
             lat->values = axis(-10, 0.01, 1025);
         }},
        {"bad_no_temp",
         [](auto&, auto& v) {
             for (auto it = v.begin(); it != v.end(); ++it)
                 if (it->name == "TEMP") {
                     v.erase(it);
                     // The erase makes the iterator invalid, so the loop has to stop here.
                     break;
                 }
         }},
        {"bad_int_temp", [](auto&, auto& v) { find(v, "TEMP")->type = NC_INT; }},
        {"bad_temp_levels",
         [](auto& d, auto& v) {
             d.push_back({"lev4", 4});
             Variable* t = find(v, "TEMP");
             t->dimensions[0] = "lev4";
             // Level varies slowest, so cutting the tail drops the top level whole: 1155 values
             // become 924 = 4 * 11 * 21.
             t->values.resize(t->values.size() / 5 * 4);
         }},
        {"bad_4d_wind",
         [](auto& d, auto& v) {
             // Two times in one file (a single leading time is read past).
             d.push_back({"two", 2});
             Variable* u = find(v, "UWND");
             u->dimensions.insert(u->dimensions.begin(), "two");
             // A copy is needed because a vector must not be given a range of its own elements to
             // insert.
             const std::vector<double> once = u->values;
             u->values.insert(u->values.end(), once.begin(), once.end());
         }},
        {"bad_1d_surface",
         [](auto& d, auto& v) {
             d.push_back({"single", 1});
             Variable* p = find(v, "PRSS");
             // One value on one dimension, where the surface pressure normally has a value for
             // each latitude and longitude.
             p->dimensions = {"single"};
             p->values = {100000.0};
         }},
        {"bad_wind_grid",
         [](auto& d, auto& v) {
             d.push_back({"lon10", 10});
             Variable* u = find(v, "UWND");
             u->dimensions[2] = "lon10";
             // Keeps the first 10 of the 21 columns in each row, which leaves 5 * 11 * 10 = 550
             // values for the narrower grid.
             std::vector<double> values;
             for (size_t i = 0; i < u->values.size(); ++i)
                 if (i % 21 < 10) values.push_back(u->values[i]);
             u->values = values;
         }},
        {"bad_hybrid_counts",
         [](auto& d, auto& v) {
             // A loses its top level while B keeps five, so the two no longer describe the same
             // levels.
             d.push_back({"lev4", 4});
             Variable* a = find(v, "A");
             a->dimensions = {"lev4"};
             a->values.resize(4);
         }},
        {"bad_no_levels",
         [](auto&, auto& v) {
             // B stays in the file, and with A gone and no Pre variable either the levels cannot
             // be worked out.
             for (auto it = v.begin(); it != v.end(); ++it)
                 if (it->name == "A") {
                     v.erase(it);
                     break;
                 }
         }},
    };
    // Three data times, at 00, 06 and 12 UTC on 2 January, each with the same fault.
    for (const Case& c : cases) writeFieldSeries(root + "/" + c.name, withAlteration(c.alter), 2007, 1, 2, 0, 3, 6, false);
}

}  // namespace

void writeTestData(const std::string& root)
{
    // Every series starts a data time before 2007-01-02 00 UTC: a run loads
    // the data time after its last step, and a backward run the one before.
    writeFieldSeries(root + "/linear", linearWindSet(), 2007, 1, 1, 18, 11, 6, false);

    // Hourly files over a month end, in year folders: u = 5 m/s at 2007-01-31 12 UTC.
    FieldSet hourly = linearWindSet();
    // Hour 708 is 29 days and 12 hours after the epoch, that is 2007-01-31 12 UTC.
    hourly.u = [](double h, int, double, double) { return 5.0 + (h - 708.0); };
    // The 51 files reach 2 February 02 UTC, past the end of a 36 hour run from 31 January 12 UTC.
    writeFieldSeries(root + "/hourly", hourly, 2007, 1, 31, 0, 51, 1, true);

    writeFieldSeries(root + "/pressure", pressureLevelSet(), 2007, 1, 1, 18, 11, 6, false);
    FieldSet lowland = pressureLevelSet();
    // A null function leaves the variable out of the file, so this set carries no surface height,
    // surface omega or boundary layer height.
    lowland.surfaceHeight = nullptr;
    lowland.omega10 = nullptr;
    lowland.pblh = nullptr;
    // 95000 Pa lies between the two lowest levels, at 1000 and 850 hPa, so the ground falls inside
    // the first layer.
    lowland.surfacePressure = [](double, double, double) { return 95000.0; };
    lowland.t2 = [](double, double, double) { return 285.0; };
    writeFieldSeries(root + "/pressure_interpolated", lowland, 2007, 1, 2, 0, 3, 6, false);

    // Seven daily files span six days, one more than the five day run over the pole needs.
    writeFieldSeries(root + "/rotation", rotationSet(), 2007, 1, 2, 0, 7, 24, false);
    writeFieldSeries(root + "/sinking", sinkingSet(), 2007, 1, 2, 0, 3, 24, false);

    // Global copy of the linear wind, the outer domain of nested runs.
    FieldSet outer = linearWindSet();
    outer.lat = axis(-90, 2, 91);
    // From 0 to 358 in steps of 2, all the way round the globe without repeating the first column.
    outer.lon = axis(0, 2, 180);
    writeFieldSeries(root + "/linear_global", outer, 2007, 1, 1, 18, 11, 6, false);

    // Wind packed as shorts; the column at row 5, column 3 is missing.
    FieldSet packed = linearWindSet();
    // Runs once for each file, after the wind has been sampled in m/s, and replaces those values
    // with packed ones.
    packed.alter = [](auto&, auto& v) {
        Variable* u = find(v, "UWND");
        u->type = NC_SHORT;
        u->attributes = {{"scale_factor", NC_DOUBLE, {0.01}}, {"add_offset", NC_DOUBLE, {5.0}},
                         {"missing_value", NC_INT, {-32768}}};
        for (size_t i = 0; i < u->values.size(); ++i) {
            const size_t column = i % 21, row = (i / 21) % 11;
            // At hour 6 the wind is 11 m/s and is stored as (11 - 5) / 0.01 = 600, which unpacks
            // to 600 * 0.01 + 5 = 11. The missing column is at latitude 0 and longitude 6, and as
            // row ignores the level it is missing on all five.
            u->values[i] = (row == 5 && column == 3) ? -32768.0 : std::round((u->values[i] - 5.0) / 0.01);
        }
    };
    writeFieldSeries(root + "/packed", packed, 2007, 1, 2, 0, 3, 6, false);

    writeFaultySets(root);
}

}  // namespace fixture
