// Set-up of a trajectory model for a start time (grid and levels from the
// start-day file), the two data times around the model time, and the grid
// lookups the fields and parcels use.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "SerialDay.h"
#include "ThrowError.h"
#include "TrajModel.h"

namespace {
constexpr double kTimeTolerance_days = 1e-5;  // a step end this close to a data time reaches it

// Through the host's check, of regular files only (a FIFO does not block).
// A refused file counts as there: opening it then reports the refusal
// rather than the other name's absence.
bool fileReadable(const std::string& path, const kvfile::Opener& openFile)
{
    const kvfile::File file(path, KV_OPEN_READ, openFile);
    return file.ok() || file.refused();
}

constexpr double kStandardSurfacePressure_Pa = 101325.0;

// Whether levels of these pressures are listed from the top down (the model
// keeps them from the ground up); levels in neither order are refused.
bool topDown(const double* pressure, int n, const char* name)
{
    bool falling = true, rising = true;
    for (int i = 1; i < n; ++i) {
        falling = falling && pressure[i] < pressure[i - 1];
        rising = rising && pressure[i] > pressure[i - 1];
    }
    if (!falling && !rising) throwError("Levels must be listed from the ground up or from the top down in ", name);
    return rising;
}

// x in hours, snapped to the whole hour it lies within the time tolerance of.
double hoursSnapped(double x_days)
{
    const double hours = x_days * 24.0;
    const double whole = std::round(hours);
    return std::fabs(hours - whole) < kTimeTolerance_days * 24.0 ? whole : hours;
}
}  // namespace

void TrajModel::readGridAxis(MetField& file, int slot, double* buffer, double& first, double& step, double& last,
                             int& count)
{
    const char* name = fieldName(slot);
    const int n = file.readGrid(name, buffer, kGridCapacity);
    if (n < 2) throwError("A grid needs at least two values in ", name);
    first = buffer[0];
    step = buffer[1] - buffer[0];
    last = buffer[n - 1];
    if (!(std::fabs(step) > 0)) throwError("Grid spacing is zero in ", name);
    // Indices are computed from the first value and the step, so the grid
    // must be uniform.
    for (int i = 2; i < n; ++i)
        if (!(std::fabs(buffer[i] - (first + i * step)) <= 1e-4 * std::fabs(step)))
            throwError("Grid is not uniform in ", name);
    count = n;
}

std::string TrajModel::dataFilePath(int year, int month, int day, int hour) const
{
    char name[64];
    std::snprintf(name, sizeof(name), "%d%02d/%d%02d%02d%02d.cdf", year, month, year, month, day, hour);
    const std::string path = directory + name;
    if (fileReadable(path, openFile)) return path;
    std::snprintf(name, sizeof(name), "%d/%d%02d/%d%02d%02d%02d.cdf", year, year, month, year, month, day, hour);
    return directory + name;
}

void TrajModel::initialize(double x, int offset)
{
    initialized = false;
    // A data time read ahead was cut for the grid and levels this start may
    // change: the fields' own loads notice the change, and it is not taken.
    ahead->discard();
    // The calendar and the data file names hold dates of the years 1 to
    // 9999; anything else (a NaN or infinite serial day above all) is refused
    // before the calendar arithmetic converts it to integers.
    const double utcStart = x - offset / 24.0;
    if (!(utcStart >= serialDay(1, 1, 1) && utcStart < serialDay(10000, 1, 1))) throwError("Bad start time");
    utcOffset = offset;
    start = utcStart;
    const CalendarTime t = splitSerialDay(start);
    std::printf("initialize: %d %d %d %d %d %.6f %.6f\n", t.year, t.month, t.day, t.hour, t.minute, x, start);
    std::fflush(stdout);

    // An empty directory means the current directory.
    if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';
    const std::string path = dataFilePath(t.year, t.month, t.day, 0);
    // A field of its own, so that no other field is left with this file's id.
    MetField file(this);
    file.open(path);
    std::vector<double> buffer(kGridCapacity);

    if (file.hasVariable(fieldName(kPre))) {
        const int n = file.readGrid(fieldName(kPre), buffer.data(), kGridCapacity);
        if (n < 2) throwError("At least two pressure levels are needed in ", fieldName(kPre));
        levelsTopDown = topDown(buffer.data(), n, fieldName(kPre));
        if (levelsTopDown) std::reverse(buffer.begin(), buffer.begin() + n);
        pressure.resize(n, 1, 1);
        logPressure.resize(n, 1, 1);
        for (int i = 0; i < n; ++i) {
            if (!(buffer[i] > 0)) throwError("Non-positive pressure level in ", fieldName(kPre));
            pressure[i] = buffer[i] * 100.0;  // hPa to Pa
            logPressure[i] = std::log(pressure[i]);
        }
        levelKind = 0;
    } else {
        const int nA = file.readGrid(fieldName(kA), buffer.data(), kGridCapacity);
        A.resize(nA, 1, 1);
        std::copy(buffer.begin(), buffer.begin() + nA, A.data.begin());
        const int nB = file.readGrid(fieldName(kB), buffer.data(), kGridCapacity);
        B.resize(nB, 1, 1);
        std::copy(buffer.begin(), buffer.begin() + nB, B.data.begin());
        if (nA != nB) {
            const std::string names = std::string(fieldName(kA)) + " and " + fieldName(kB);
            throwError("Hybrid coefficients differ in count: ", names.c_str());
        }
        if (nB < 2) throwError("At least two hybrid levels are needed in ", fieldName(kB));
        // The order of hybrid levels shows in their pressures over a standard surface.
        std::vector<double> reference(static_cast<size_t>(nB));
        for (int i = 0; i < nB; ++i) reference[static_cast<size_t>(i)] = A[i] + B[i] * kStandardSurfacePressure_Pa;
        const std::string names = std::string(fieldName(kA)) + " and " + fieldName(kB);
        levelsTopDown = topDown(reference.data(), nB, names.c_str());
        if (levelsTopDown) {
            std::reverse(A.data.begin(), A.data.end());
            std::reverse(B.data.begin(), B.data.end());
        }
        pressure.resize(nB, 1, 1);
        logPressure.resize(nB, 1, 1);
        levelKind = 1;
    }
    readGridAxis(file, kLat, buffer.data(), latFirst, latStep, latLast, latCount);
    global = std::fabs(latLast - latFirst) > 179.9;
    readGridAxis(file, kLon, buffer.data(), lonFirst, lonStep, lonLast, lonCount);
    if (lonStep < 0) throwError("Longitude grid must be eastward");
    initialized = true;
}

void TrajModel::setTimeLevels(double x, int direction)
{
    const double hours = hoursSnapped(x);
    for (TrajModel* m = this; m; m = m->outer) {
        const double r = m->resolution;
        if (direction > 0) {
            m->hourT0 = static_cast<long long>(std::floor(hours / r) * r);
            m->hourT1 = m->hourT0 + m->resolution;
        } else {
            m->hourT0 = static_cast<long long>(std::ceil(hours / r) * r);
            m->hourT1 = m->hourT0 - m->resolution;
        }
        m->ahead->stop();
        m->fieldT0->load(m->hourT0, &m->ahead->field);
        m->fieldT1->load(m->hourT1, &m->ahead->field);
        m->fieldT1->deriveBlocksOf(*m->fieldT0);
    }
}

void TrajModel::advanceTimeLevel(double x, int direction)
{
    for (TrajModel* m = this; m; m = m->outer) {
        if (std::fabs(x - m->hourT1 / 24.0) >= kTimeTolerance_days) continue;
        m->hourT0 = m->hourT1;
        m->hourT1 += direction > 0 ? m->resolution : -m->resolution;
        std::swap(m->fieldT0, m->fieldT1);
        m->fieldT1->load(m->hourT1, m->ahead->finish());
        // The new data time derives the blocks fieldT0 derived; the one
        // after it will need the same, read meanwhile.
        m->readAhead(*m->fieldT0, direction);
        m->fieldT1->deriveBlocksOf(*m->fieldT0);
    }
}

void TrajModel::planReadAhead(double end, int direction)
{
    const double hours = hoursSnapped(end);
    for (TrajModel* m = this; m; m = m->outer) {
        const double r = m->resolution;
        // fieldT1 after the run's last step: the data time after its end.
        m->lastDataHour = direction > 0 ? static_cast<long long>(std::floor(hours / r) * r) + m->resolution
                                        : static_cast<long long>(std::ceil(hours / r) * r) - m->resolution;
        // Only tiles are read ahead.
        m->readAheadPlanned = m->readsAhead && m->fieldT0->readByTiles && m->fieldT1->readByTiles;
    }
}

void TrajModel::stopReadingAhead()
{
    for (TrajModel* m = this; m; m = m->outer) {
        m->ahead->stop();
        m->readAheadPlanned = false;
    }
}

void TrajModel::readAhead(const MetField& from, int direction)
{
    const long long next = hourT1 + (direction > 0 ? resolution : -resolution);
    const bool loaded = direction > 0 ? next <= lastDataHour : next >= lastDataHour;
    if (!readAheadPlanned || !loaded) return;
    // fieldT0 has derived its blocks: the memory of their tiles serves the
    // reader's next ones.
    fieldT0->tiles.giveSparesTo(ahead->field.tiles);
    ahead->start(next, from.derivedBlocks(), *fieldT1);
}

void TrajModel::timeWeights(double t, double& w0, double& w1) const
{
    const double t0 = hourT0 / 24.0, t1 = hourT1 / 24.0;
    const double span = std::fabs(t1 - t0);
    w0 = std::fabs(t1 - t) / span;
    w1 = std::fabs(t0 - t) / span;
}

bool TrajModel::latIndex(double x, int& j0, int& j1, double& step, double& fromJ0, double& fromJ1) const
{
    const double s = latStep;
    if (!(s > 0 ? (x >= latFirst && x <= latLast) : (x <= latFirst && x >= latLast))) return false;
    j0 = static_cast<int>((x - latFirst) / s);
    // A point on the last node takes the last cell, so both nodes lie in the grid.
    j0 = std::min(std::max(j0, 0), latCount - 2);
    j1 = j0 + 1;
    step = std::fabs(s);
    fromJ0 = std::fabs((j0 * s + latFirst - x) / s);
    fromJ1 = std::fabs((j1 * s + latFirst - x) / s);
    return true;
}

double TrajModel::gridLongitude(double x) const
{
    if (lonFirst >= 0) return x;
    if (x >= lonFirst + 360.0) return x - 360.0;
    if (x < lonFirst) return x + 360.0;
    return x;
}

bool TrajModel::lonIndex(double x, int& i0, int& i1, double& step, double& fromI0, double& fromI1) const
{
    x = gridLongitude(x);
    const double s = lonStep;
    step = std::fabs(s);
    if (x >= lonFirst && x <= lonLast) {
        i0 = static_cast<int>((x - lonFirst) / s);
        i0 = std::min(std::max(i0, 0), lonCount - 2);
        i1 = i0 + 1;
        fromI0 = std::fabs((i0 * s + lonFirst - x) / s);
        fromI1 = std::fabs((i1 * s + lonFirst - x) / s);
        return true;
    }
    if (!global) return false;
    // The wrap cell between the last longitude and the first one plus 360.
    if (x < lonFirst) x += 360.0;
    i0 = lonCount - 1;
    i1 = 0;
    fromI0 = std::fabs((lonLast - x) / s);
    fromI1 = std::fabs((lonFirst + 360.0 - x) / s);
    return true;
}

bool TrajModel::inside(double lon, double lat) const
{
    if (global) return true;
    const double latLow = std::min(latFirst, latLast), latHigh = std::max(latFirst, latLast);
    lon = gridLongitude(lon);
    return lon > lonFirst && lon < lonLast && lat > latLow && lat < latHigh;
}

void TrajModel::handOver(AirParcel& parcel, double from, double to)
{
    if (!outer) throwError("x, y, or z is out of range");
    const double z = outer->isentropic ? parcel.parcelTheta : parcel.height;
    outer->fieldT0->locate(parcel.longitude, parcel.latitude, z, false, false);
    outer->fieldT1->locate(parcel.longitude, parcel.latitude, z, false, false);
    parcel.step(*outer, from, to);
}
