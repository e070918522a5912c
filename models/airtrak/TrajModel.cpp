// The trajectory model object: construction, parcels, variable names, output
// file and nesting.
#include "TrajModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ThrowError.h"

namespace {
// Indexed by slot: the constructor passes entry slot to setFieldName under that same number, so
// the order here must follow the slot constants.
const char* const kDefaultNames[kFieldSlotCount] = {"Pre",  "Lat",  "Lon",  "UWND", "U10M", "VWND",
                                                     "V10M", "WWND", "W10M", "HGTS", "SHGT", "TEMP",
                                                     "T02M", "PRSS", "PBLH", "A",    "B"};
}

// Accepts any resolution; handleAirtrak tests it afterwards with validResolution and deletes the
// model if it is refused.
TrajModel::TrajModel(const char* dir, int resolution_h) : resolution(resolution_h)
{
    fieldT0 = std::make_unique<MetField>(this);
    fieldT1 = std::make_unique<MetField>(this);
    ahead = std::make_unique<ReadAhead>(this);
    for (int slot = 0; slot < kFieldSlotCount; ++slot) setFieldName(slot, kDefaultNames[slot]);
    if (std::strlen(dir) > static_cast<size_t>(kDirectoryCapacity)) throwError("Directory name is too long");
    directory = dir;
}

TrajModel::~TrajModel()
{
    clearParcels();
    ahead.reset();  // its thread reads the model's grid and names
    fieldT0.reset();
    fieldT1.reset();
    // The model closes only streams it opened; stdout belongs to the process.
    if (output && output != stdout) std::fclose(output);
    output = nullptr;
    // Models nested into this one learn that their outer model is gone.
    for (TrajModel* inner : innerModels) inner->outer = nullptr;
    // Takes this model off its outer model's innerModels, which would otherwise keep a pointer to
    // freed memory.
    setOuterModel(nullptr);
}

void TrajModel::addParcel(double longitude, double latitude, double height, bool aboveGround)
{
    if (longitude < -180) throwError("Bad x: x < -180!");
    if (longitude > 360) throwError("Bad x: x > 360!");
    if (latitude < -90) throwError("Bad y: y < -90!");
    if (latitude > 90) throwError("Bad y: y > 90!");
    // NaN passes the four range tests, since its comparisons are false, and is caught here, as is
    // an infinite height.
    if (!std::isfinite(longitude) || !std::isfinite(latitude) || !std::isfinite(height))
        throwError("Bad parcel position: not a number");
    parcels.push_back(std::make_unique<AirParcel>(longitude, latitude, height, aboveGround));
}

void TrajModel::clearParcels() { parcels.clear(); }

void TrajModel::setFieldName(int slot, const char* name)
{
    if (slot < 0 || slot >= kFieldSlotCount) throwError("Bad field name index");
    // One byte is left for the terminator, so the copy below never cuts a name short.
    if (std::strlen(name) > static_cast<size_t>(kFieldNameSize - 1)) throwError("Field name ", name, " is too long");
    std::snprintf(variableNames[slot], kFieldNameSize, "%s", name);
    // Columns read under the old names must not serve the new ones.
    if (ahead) ahead->discard();
    if (fieldT0) fieldT0->close();
    if (fieldT1) fieldT1->close();
}

void TrajModel::openOutput(const char* name)
{
    if (output && output != stdout) std::fclose(output);
    output = nullptr;  // no stream until the new one is open: nothing dangles
    kvfile::Output file(name, KV_OPEN_WRITE, openOutputFile);
    // throwError copies the text into its own buffer before throwing, so the temporary string may
    // die.
    if (file.refused()) throwError(file.message().c_str());
    if (!file) throwError("Failed to open ", name, kvfile::reasonSuffix(file.message()).c_str());
    // From here the model owns the stream, and closes it on the next call or in the destructor.
    output = file.release();
    outputName = name;
}

void TrajModel::setOuterModel(TrajModel* newOuter)
{
    if (newOuter == this) throwError("A model cannot be nested in itself");
    // With A nested in B, nesting B in A walks A, then B, and throws. Loops that follow outer to
    // null, such as RunGuard's, would never end on a cycle. Nothing has changed yet, so a refusal
    // keeps the old nesting.
    for (TrajModel* m = newOuter; m; m = m->outer)
        if (m == this) throwError("Nesting this model would make a cycle of outer models");
    if (outer) {
        auto& list = outer->innerModels;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // Null leaves the model un-nested.
    outer = newOuter;
    if (outer) outer->innerModels.push_back(this);
}

// Checks nothing itself; addParcel has tested the position.
AirParcel::AirParcel(double lon, double lat, double h, bool above)
    : initialLongitude(lon), initialLatitude(lat), initialHeight(h), aboveGround(above)
{
}
