// netCDF access of a MetField: opening, variable shapes, packing attributes,
// grid variables and single columns.
#include <netcdf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "ClassicFileExtent.h"
#include "MetField.h"
#include "ThrowError.h"
#include "TrajModel.h"

namespace {
// Adds the time of one netCDF access to a field's total.
class ReadTimer {
public:
    explicit ReadTimer(double& total) : total_(total), began_(std::chrono::steady_clock::now()) {}
    ~ReadTimer() { total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count(); }
    ReadTimer(const ReadTimer&) = delete;
    ReadTimer& operator=(const ReadTimer&) = delete;

private:
    double& total_;
    std::chrono::steady_clock::time_point began_;
};
}  // namespace

MetField::MetField(TrajModel* owner) : model(owner) {}

MetField::~MetField() { close(); }

void MetField::open(const std::string& path)
{
    close();
    int id = 0;
    if (nc_open(path.c_str(), NC_NOWRITE, &id) != NC_NOERR) throwError("Failed to open ", path.c_str(), " for reading");
    fileId = id;
    // A file cut short opens without complaint and reads its missing tail as zeros.
    const long long declared = classicDeclaredExtent(path);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (declared >= 0 && !error && static_cast<long long>(size) < declared) {
        close();
        const std::string sizes = " is cut short: " + std::to_string(size) + " of the " + std::to_string(declared) +
                                  " bytes its header declares";
        throwError("Data file ", path.c_str(), sizes.c_str());
    }
}

void MetField::close()
{
    if (fileId != 0) nc_close(fileId);
    fileId = 0;
    readBuffer.clear();
    readBuffer.shrink_to_fit();
    year = month = day = hour = -1;
    dataHour = -1;
}

void MetField::inquire(const char* name)
{
    if (nc_inq_varid(fileId, name, &variableId) != NC_NOERR) throwError("Failed to get variable ID for ", name);
    nc_type t;
    if (nc_inq_vartype(fileId, variableId, &t) != NC_NOERR) throwError("Failed to get variable type for ", name);
    type = t;
    if (nc_inq_varndims(fileId, variableId, &dimensionCount) != NC_NOERR)
        throwError("Failed to get variable dimension for ", name);
    if (dimensionCount < 1 || dimensionCount > 3) throwError("Unexpected dimensions of ", name);
    if (nc_inq_vardimid(fileId, variableId, dimensionIds) != NC_NOERR)
        throwError("Failed to get variable dimension ID for ", name);
    for (int i = 0; i < dimensionCount; ++i) {
        size_t length = 0;
        if (nc_inq_dimlen(fileId, dimensionIds[i], &length) != NC_NOERR)
            throwError("Failed to get dimension length for ", name);
        if (length > 0x7fffffff) throwError("Unexpected dimensions of ", name);
        dimensionLengths[i] = static_cast<int>(length);
    }
    if (dimensionCount == 1) {
        levelCount = dimensionLengths[0];
        rows = columns = 1;
    } else if (dimensionCount == 2) {
        levelCount = 1;
        rows = dimensionLengths[0];
        columns = dimensionLengths[1];
    } else {
        levelCount = dimensionLengths[0];
        rows = dimensionLengths[1];
        columns = dimensionLengths[2];
    }
    const long long product = static_cast<long long>(levelCount) * rows * columns;
    if (product > 0x7fffffff) throwError("Unexpected dimensions of ", name);
    total = static_cast<int>(product);
    scaleFactor = 1.0;
    addOffset = 0.0;
    missingValue = -32768;
    getAttribute("scale_factor", &scaleFactor, nullptr);
    getAttribute("add_offset", &addOffset, nullptr);
    getAttribute("missing_value", nullptr, &missingValue);
}

void MetField::getAttribute(const char* name, double* value, int* ivalue)
{
    nc_type t;
    size_t length = 0;
    if (nc_inq_att(fileId, variableId, name, &t, &length) != NC_NOERR) return;
    if (length != 1) throwError("Attribute length!=1 for ", name);
    if (t == NC_DOUBLE) {
        if (!value) throwError("*value is NULL for ", name);
        if (nc_get_att_double(fileId, variableId, name, value) != NC_NOERR)
            throwError("Failed to read attribute ", name);
    } else if (t == NC_INT) {
        if (!ivalue) throwError("*ivalue is NULL for ", name);
        if (nc_get_att_int(fileId, variableId, name, ivalue) != NC_NOERR)
            throwError("Failed to read attribute ", name);
    } else {
        throwError("Unexpected attribute type for ", name);
    }
}

bool MetField::hasVariable(const char* name)
{
    ReadTimer timer(readSeconds);
    int id = 0;
    return nc_inq_varid(fileId, name, &id) == NC_NOERR;
}

int MetField::readGrid(const char* name, double* buffer, int capacity)
{
    inquire(name);
    if (total > capacity) throwError("Bad grid dimension length");
    if (type != NC_DOUBLE) throwError("Unexpected grid type");
    if (nc_get_var_double(fileId, variableId, buffer) != NC_NOERR) throwError("Failed to read grid (double)");
    return total;
}

void MetField::readColumn(const char* name, int row, int column, float* out, int count)
{
    ReadTimer timer(readSeconds);
    inquire(name);
    if (count != levelCount) throwError("ptr np != layer number for ", name);
    size_t start[3] = {0, 0, 0};
    size_t edge[3] = {1, 1, 1};
    if (dimensionCount == 2) {
        start[0] = static_cast<size_t>(row);
        start[1] = static_cast<size_t>(column);
    } else if (dimensionCount == 3) {
        start[1] = static_cast<size_t>(row);
        start[2] = static_cast<size_t>(column);
        edge[0] = static_cast<size_t>(levelCount);
    } else {
        throwError("ndims != 2 or 3 ", name);
    }
    // A variable on another grid than the model's would be read at the wrong
    // place (or past its end).
    if (rows != model->latCount || columns != model->lonCount) throwError("Variable does not fit the grid: ", name);
    if (type == NC_FLOAT) {
        if (nc_get_vara_float(fileId, variableId, start, edge, out) != NC_NOERR)
            throwError("Failed to read variable (float)");
    } else if (type == NC_SHORT) {
        if (readBuffer.size() < static_cast<size_t>(count)) {
            try {
                readBuffer.resize(static_cast<size_t>(count));
            } catch (...) {
                throwError("Failed to allocate memory");
            }
        }
        if (nc_get_vara_short(fileId, variableId, start, edge, readBuffer.data()) != NC_NOERR)
            throwError("Failed to read variable (short)");
        for (int i = 0; i < count; ++i) {
            const short packed = readBuffer[static_cast<size_t>(i)];
            out[i] = packed == missingValue ? 0.0f : static_cast<float>(packed * scaleFactor + addOffset);
        }
    } else {
        throwError("Unexpected variable type");
    }
    if (dimensionCount == 3 && model->levelsTopDown) std::reverse(out, out + count);
}
