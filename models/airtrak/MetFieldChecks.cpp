// What a MetField checks in the data it reads: that each file lies on the
// grid in use, and that every value a column is derived from is data the
// quantity can have. Values that mean no data arrive as NaN (StoredValues).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MetField.h"
#include "ThrowError.h"
#include "TrajModel.h"

namespace {
// What a quantity cannot go below: temperatures (K) and pressures (Pa) are
// above zero, a boundary-layer height (m) is not below it.
enum class Least { any, positive, nonNegative };

Least leastOfSlot(int slot)
{
    switch (slot) {
    case kTEMP:
    case kT02M:
    case kPRSS: return Least::positive;
    case kPBLH: return Least::nonNegative;
    default: return Least::any;
    }
}

Least leastOfName(const TrajModel& m, const char* name)
{
    for (int slot : {kTEMP, kT02M, kPRSS, kPBLH})
        if (std::strcmp(name, m.fieldName(slot)) == 0) return leastOfSlot(slot);
    return Least::any;
}

bool possible(float x, Least least)
{
    if (!std::isfinite(x)) return false;
    return least == Least::positive ? x > 0 : least == Least::nonNegative ? x >= 0 : true;
}

bool allPossible(const float* first, size_t count, size_t stride, Least least)
{
    for (size_t k = 0; k < count; ++k)
        if (!possible(first[k * stride], least)) return false;
    return true;
}
}  // namespace

void MetField::checkColumnValues(const char* name, int row, int column, const float* values, int count) const
{
    const Least least = leastOfName(*model, name);
    for (int k = 0; k < count; ++k) {
        const float x = values[k];
        if (possible(x, least)) continue;
        char what[96], where[192];
        if (std::isnan(x))
            std::snprintf(what, sizeof(what), "No data in %s", name);
        else
            std::snprintf(what, sizeof(what), "Impossible value %g of %s", static_cast<double>(x), name);
        const TrajModel& m = *model;
        char level[64] = "";
        if (count > 1) std::snprintf(level, sizeof(level), " (level %d of %d from the ground)", k + 1, count);
        std::snprintf(where, sizeof(where), " at longitude %g, latitude %g%s, %04d-%02d-%02d %02d UTC, in ",
                      m.lonFirst + column * m.lonStep, m.latFirst + row * m.latStep, level, year, month, day, hour);
        throwError(what, where, filePath.c_str());
    }
}

bool MetField::blockColumnUsable(const BlockInputs& b, size_t at) const
{
    const size_t plane = static_cast<size_t>(b.shape.rows) * b.shape.columns;
    const size_t levels = static_cast<size_t>(b.levels);
    const int levelSlots[5] = {kUWND, kVWND, kTEMP, kHGTS, kWWND};
    for (int q = 0; q < 5; ++q)
        if (b.levelTile[q] && !allPossible(b.levelTile[q] + at, levels, plane, leastOfSlot(levelSlots[q]))) return false;
    const std::pair<const float*, int> surface[] = {{b.pressureTile, kPRSS},       {b.windTile[0], kU10M},
                                                    {b.windTile[1], kV10M},        {b.temperatureTile, kT02M},
                                                    {b.surfaceHeightTile, kSHGT},  {b.surfaceOmegaTile, kW10M},
                                                    {b.boundaryLayerTile, kPBLH}};
    for (const auto& [tile, slot] : surface)
        if (tile && !possible(tile[at], leastOfSlot(slot))) return false;
    return true;
}

void MetField::checkAxes()
{
    const TrajModel& m = *model;
    std::vector<double> values(kGridCapacity);
    auto refuse = [&](int slot) {
        const std::string text = std::string(m.fieldName(slot)) + " of " + filePath;
        throwError("The axis ", text.c_str(), " differs from the grid in use");
    };
    auto uniform = [&](int slot, double first, double step, int count) {
        const int n = readGrid(m.fieldName(slot), values.data(), kGridCapacity);
        bool same = n == count;
        for (int i = 0; same && i < n; ++i) same = std::fabs(values[i] - (first + i * step)) <= 1e-4 * std::fabs(step);
        if (!same) refuse(slot);
    };
    uniform(kLat, m.latFirst, m.latStep, m.latCount);
    uniform(kLon, m.lonFirst, m.lonStep, m.lonCount);
    // The model keeps the levels from the ground up, pressures in Pa; the
    // files list them in their own order, pressures in hPa.
    auto levels = [&](int slot, const GridArray<double>& kept, double unit) {
        if (!hasVariable(m.fieldName(slot))) refuse(slot);
        const int n = readGrid(m.fieldName(slot), values.data(), kGridCapacity);
        bool same = n == kept.total;
        for (int i = 0; same && i < n; ++i) {
            const double expected = kept[m.levelsTopDown ? n - 1 - i : i] / unit;
            same = std::fabs(values[i] - expected) <= 1e-6 * std::max(1.0, std::fabs(expected));
        }
        if (!same) refuse(slot);
    };
    if (m.levelKind == 0) {
        levels(kPre, m.pressure, 100.0);
    } else {
        levels(kA, m.A, 1.0);
        levels(kB, m.B, 1.0);
    }
}
