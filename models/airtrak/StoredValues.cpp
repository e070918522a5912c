#include "StoredValues.h"

#include <netcdf.h>

#include <cmath>
#include <limits>
#include <string>

#include "ThrowError.h"

namespace {
bool numeric(nc_type t) { return t >= NC_BYTE && t <= NC_UINT64 && t != NC_CHAR; }

// The numbers of an attribute, none when the variable has no such attribute.
std::vector<double> numbers(int file, int variable, const char* name, size_t most, nc_type* type = nullptr)
{
    nc_type t;
    size_t length = 0;
    if (nc_inq_att(file, variable, name, &t, &length) != NC_NOERR) return {};
    if (!numeric(t)) throwError("Unexpected attribute type for ", name);
    if (length < 1 || length > most) {
        // Names the lengths allowed: one, two (valid_range), or a list of up to most.
        const std::string allowed = most <= 2 ? std::to_string(most) : "1.." + std::to_string(most);
        throwError(("Attribute length!=" + allowed + " for ").c_str(), name);
    }
    std::vector<double> values(length);
    if (nc_get_att_double(file, variable, name, values.data()) != NC_NOERR) throwError("Failed to read attribute ", name);
    if (type) *type = t;
    return values;
}

// What the library writes where nothing was written, when the variable
// names no _FillValue of its own.
double defaultFill(int type)
{
    switch (type) {
    case NC_SHORT: return NC_FILL_SHORT;
    case NC_DOUBLE: return NC_FILL_DOUBLE;
    default: return NC_FILL_FLOAT;
    }
}

// Adds marker x as the stored type holds it. A float variable's values are
// compared with the float nearest the attribute (a double missing_value of
// 0.1 marks the float 0.1f); one beyond the range of float can equal no
// stored float and is left out.
void addMarker(StoredValues& s, int type, double x)
{
    if (type != NC_FLOAT) {
        s.noData.push_back(x);
        return;
    }
    if (std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max()) return;
    s.noData.push_back(static_cast<float>(x));
}

constexpr short kPackedMissing = -32768;  // packed files' long-standing marker, where none is named
constexpr size_t kMissingValuesMost = 16;  // missing_value may list several
}  // namespace

StoredValues readStoredValues(int file, int variable, int type)
{
    StoredValues s;
    for (double x : numbers(file, variable, "scale_factor", 1)) s.scaleFactor = x;
    for (double x : numbers(file, variable, "add_offset", 1)) s.addOffset = x;
    s.packed = s.scaleFactor != 1.0 || s.addOffset != 0.0;

    const std::vector<double> fill = numbers(file, variable, "_FillValue", 1);
    addMarker(s, type, fill.empty() ? defaultFill(type) : fill[0]);
    const std::vector<double> missing = numbers(file, variable, "missing_value", kMissingValuesMost);
    for (double x : missing) addMarker(s, type, x);
    if (missing.empty() && type == NC_SHORT) s.noData.push_back(kPackedMissing);

    // valid_* of the stored type bound the stored values; of another type
    // (that of scale_factor, as a rule), the unpacked ones.
    auto bound = [&](const char* name, size_t count, bool low, bool high) {
        nc_type t = NC_NAT;
        const std::vector<double> v = numbers(file, variable, name, count, &t);
        if (v.empty()) return;
        if (count == 2 && v.size() != 2) throwError("Attribute length!=2 for ", name);
        const bool unpackedUnits = s.packed && t != type;
        if (low) (unpackedUnits ? s.validLowUnpacked : s.validLow) = v[0];
        if (high) (unpackedUnits ? s.validHighUnpacked : s.validHigh) = v.back();
    };
    bound("valid_range", 2, true, true);
    bound("valid_min", 1, true, false);
    bound("valid_max", 1, false, true);
    return s;
}
