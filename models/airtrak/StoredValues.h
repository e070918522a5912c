// How the values a netCDF variable stores become values in its units, as
// the CF conventions describe them: packing (scale_factor, add_offset) and
// the stored values that mean "no data" (_FillValue, missing_value, and
// anything outside valid_min, valid_max or valid_range).
#pragma once

#include <limits>
#include <vector>

struct StoredValues {
    double scaleFactor = 1.0, addOffset = 0.0;
    bool packed = false;  // scale_factor or add_offset other than 1 and 0
    // Stored values that mean no data, as the stored type holds them (a
    // double holds every short, float and double exactly).
    std::vector<double> noData;
    // Bounds in the stored units, and, for packed values whose valid_*
    // attributes have another type than the stored one, in the unpacked units.
    double validLow = -std::numeric_limits<double>::infinity();
    double validHigh = std::numeric_limits<double>::infinity();
    double validLowUnpacked = -std::numeric_limits<double>::infinity();
    double validHighUnpacked = std::numeric_limits<double>::infinity();

    // Neither packed nor bounded, one no-data marker: values are kept as
    // stored but for that marker (and NaN, which stays NaN).
    bool plainFloats() const
    {
        return !packed && noData.size() == 1 && validLow == -std::numeric_limits<double>::infinity() &&
               validHigh == std::numeric_limits<double>::infinity();
    }

    // The value in the variable's units; NaN where the stored value means no
    // data. Markers and bounds are compared in the stored type, and only then
    // is the value made a float.
    float unpack(double stored) const
    {
        bool none = !(stored >= validLow && stored <= validHigh);  // NaN stored included
        for (double marker : noData) none = none || stored == marker;
        if (none) return std::numeric_limits<float>::quiet_NaN();
        if (!packed) return toFloat(stored);
        const float value = toFloat(stored * scaleFactor + addOffset);
        return value >= validLowUnpacked && value <= validHighUnpacked ? value
                                                                        : std::numeric_limits<float>::quiet_NaN();
    }

    // The float nearest x; beyond the range of float, infinite (refused as
    // an impossible value where a parcel needs it), never undefined.
    static float toFloat(double x)
    {
        constexpr double most = std::numeric_limits<float>::max();
        if (x > most) return std::numeric_limits<float>::infinity();
        if (x < -most) return -std::numeric_limits<float>::infinity();
        return static_cast<float>(x);
    }
};

// The packing and no-data markers of variable variableId (of netCDF type
// type) of an open file. An attribute of a type that holds no number, or of
// a length it cannot have, is refused naming the attribute.
StoredValues readStoredValues(int fileId, int variableId, int type);
