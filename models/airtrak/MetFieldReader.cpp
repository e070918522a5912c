// netCDF access of a MetField: opening (with the size check), variable
// shapes, packing and no-data attributes, grid variables, and columns served
// from tiles (or read one by one).
#include <netcdf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "ClassicFileExtent.h"
#include "ElapsedTimer.h"
#include "MetField.h"
#include "NetcdfLock.h"
#include "ThrowError.h"
#include "TrajModel.h"

MetField::MetField(TrajModel* owner) : model(owner) {}

MetField::~MetField() { close(); }

void MetField::open(const std::string& path)
{
    closeFile();
    // netCDF is given the file the host's check allowed, by a name that
    // reaches exactly that file; messages name the script's path.
    kvfile::File checked(path, KV_OPEN_READ, model->openFile);
    if (checked.refused()) throwError(checked.message().c_str());
    if (!checked)
        throwError("Failed to open ", path.c_str(), (" for reading" + kvfile::reasonSuffix(checked.message())).c_str());
    int id = 0;
    {
        const auto lock = lockNetcdf();
        if (nc_open(checked.name().c_str(), NC_NOWRITE, &id) != NC_NOERR)
            throwError("Failed to open ", path.c_str(), " for reading");
    }
    fileId = id;
    filePath = path;
    fileVariables_.clear();
    slotVariable_.assign(kFieldSlotCount, -1);
    tiles.reset(model->latCount, model->lonCount);
    // A file cut short opens without complaint and reads its missing tail as zeros.
    const long long declared = classicDeclaredExtent(checked.name());
    struct stat status;
    const bool sized = ::fstat(checked.fd(), &status) == 0;
    const long long size = sized ? static_cast<long long>(status.st_size) : 0;
    if (declared >= 0 && sized && size < declared) {
        close();
        const std::string sizes = " is cut short: " + std::to_string(size) + " of the " + std::to_string(declared) +
                                  " bytes its header declares";
        throwError("Data file ", path.c_str(), sizes.c_str());
    }
}

void MetField::close()
{
    closeFile();
    tiles.reset(0, 0);
    readBuffer.clear();
    readBuffer.shrink_to_fit();
    doubleReadBuffer.clear();
    doubleReadBuffer.shrink_to_fit();
}

void MetField::closeFile()
{
    if (fileId != 0) {
        const auto lock = lockNetcdf();
        nc_close(fileId);
    }
    fileId = 0;
    filePath.clear();
    fileVariables_.clear();
    slotVariable_.assign(kFieldSlotCount, -1);
    year = month = day = hour = -1;
    dataHour = -1;
}

void MetField::inquire(const char* name)
{
    const auto lock = lockNetcdf();
    if (nc_inq_varid(fileId, name, &variableId) != NC_NOERR) throwError("Failed to get variable ID for ", name);
    nc_type t;
    if (nc_inq_vartype(fileId, variableId, &t) != NC_NOERR) throwError("Failed to get variable type for ", name);
    type = t;
    if (nc_inq_varndims(fileId, variableId, &dimensionCount) != NC_NOERR)
        throwError("Failed to get variable dimension for ", name);
    if (dimensionCount < 1 || dimensionCount > 4) throwError("Unexpected dimensions of ", name);
    if (nc_inq_vardimid(fileId, variableId, dimensionIds) != NC_NOERR)
        throwError("Failed to get variable dimension ID for ", name);
    for (int i = 0; i < dimensionCount; ++i) {
        size_t length = 0;
        if (nc_inq_dimlen(fileId, dimensionIds[i], &length) != NC_NOERR)
            throwError("Failed to get dimension length for ", name);
        if (length > 0x7fffffff) throwError("Unexpected dimensions of ", name);
        dimensionLengths[i] = static_cast<int>(length);
    }
    // Tools that write a time axis give a file of one data time a leading
    // time dimension of length 1; it chooses nothing, and is read past.
    leadingDimensions = 0;
    if (dimensionCount == 4) {
        if (dimensionLengths[0] != 1) throwError("Unexpected dimensions of ", name);
        leadingDimensions = 1;
        dimensionCount = 3;
        for (int i = 0; i < 3; ++i) {
            dimensionIds[i] = dimensionIds[i + 1];
            dimensionLengths[i] = dimensionLengths[i + 1];
        }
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
    stored = readStoredValues(fileId, variableId, type);
}

bool MetField::hasVariable(const char* name)
{
    for (const FileVariable& v : fileVariables_)
        if (std::strcmp(v.name.c_str(), name) == 0) return v.present;
    const auto lock = lockNetcdf();
    ElapsedTimer timer(readSeconds);
    int id = 0;
    const bool present = nc_inq_varid(fileId, name, &id) == NC_NOERR;
    // Only an absence is kept here: a present variable is inquired whole when read.
    if (!present) {
        FileVariable absent;
        absent.name = name;
        fileVariables_.push_back(absent);
    }
    return present;
}

int MetField::fileVariable(const char* name)
{
    // The model asks by its own slot texts, column after column; their
    // contents change only through setFieldName, which closes the file.
    const char* slots = model->variableNames[0];
    const bool ownSlot = !slotVariable_.empty() && name >= slots && name < slots + sizeof(model->variableNames) &&
                         (name - slots) % kFieldNameSize == 0;
    if (!ownSlot) return lookUpVariable(name);
    int& known = slotVariable_[static_cast<size_t>((name - slots) / kFieldNameSize)];
    if (known < 0) known = lookUpVariable(name);
    return known;
}

int MetField::lookUpVariable(const char* name)
{
    for (size_t i = 0; i < fileVariables_.size(); ++i)
        if (fileVariables_[i].present && std::strcmp(fileVariables_[i].name.c_str(), name) == 0) return static_cast<int>(i);
    {
        ElapsedTimer timer(readSeconds);
        inquire(name);
    }
    FileVariable v;
    v.name = name;
    v.present = true;
    v.id = variableId;
    v.dimensionCount = dimensionCount;
    v.levelCount = levelCount;
    v.rows = rows;
    v.columns = columns;
    v.type = type;
    v.leadingDimensions = leadingDimensions;
    v.stored = stored;
    fileVariables_.push_back(v);
    return static_cast<int>(fileVariables_.size()) - 1;
}

int MetField::readGrid(const char* name, double* buffer, int capacity)
{
    inquire(name);
    if (total > capacity) throwError("Bad grid dimension length");
    if (type != NC_DOUBLE) throwError("Unexpected grid type");
    const auto lock = lockNetcdf();
    if (nc_get_var_double(fileId, variableId, buffer) != NC_NOERR) throwError("Failed to read grid (double)");
    return total;
}

void MetField::readColumn(const char* name, int row, int column, float* out, int count)
{
    const int index = fileVariable(name);
    const FileVariable& v = fileVariables_[static_cast<size_t>(index)];
    checkColumnRead(v, name, count);
    if (readByTiles) {
        const float* tile = tileAt(index, row, column);
        const TileShape s = tiles.shapeOf(row, column);
        const size_t plane = static_cast<size_t>(s.rows) * s.columns;
        const float* first = tile + static_cast<size_t>(row - s.firstRow) * s.columns + (column - s.firstColumn);
        for (int k = 0; k < count; ++k) out[k] = first[static_cast<size_t>(k) * plane];
    } else {
        readSlab(v, {row, column, 1, 1}, out);
    }
    if (v.dimensionCount == 3 && model->levelsTopDown) std::reverse(out, out + count);
    checkColumnValues(name, row, column, out, count);
}

void MetField::checkColumnRead(const FileVariable& v, const char* name, int count) const
{
    if (count != v.levelCount) throwError("ptr np != layer number for ", name);
    if (v.dimensionCount != 2 && v.dimensionCount != 3) throwError("ndims != 2 or 3 ", name);
    // A variable on another grid than the model's would be read at the wrong
    // place (or past its end).
    if (v.rows != model->latCount || v.columns != model->lonCount) throwError("Variable does not fit the grid: ", name);
    if (v.type != NC_FLOAT && v.type != NC_DOUBLE && v.type != NC_SHORT) throwError("Unexpected variable type");
}

const float* MetField::tileAt(int index, int row, int column)
{
    if (const float* held = tiles.find(index, row, column)) return held;
    const FileVariable& v = fileVariables_[static_cast<size_t>(index)];
    const TileShape s = tiles.shapeOf(row, column);
    std::vector<float> values;
    try {
        values = tiles.spare(static_cast<size_t>(v.levelCount) * s.rows * s.columns);
    } catch (...) {
        throwError("Failed to allocate memory");
    }
    // The tile keeps the file's order, level plane after level plane: a
    // block's columns are taken from it in turn, each level plane read
    // through once.
    readSlab(v, s, values.data());
    return tiles.store(index, row, column, std::move(values));
}

void MetField::readSlab(const FileVariable& v, const TileShape& s, float* out)
{
    size_t start[4] = {0, 0, 0, 0};
    size_t edge[4] = {1, 1, 1, 1};
    // After a leading time dimension, the level dimension, when there is
    // one, then rows and columns.
    const int lead = v.leadingDimensions;
    const int d = lead + v.dimensionCount - 2;
    start[d] = static_cast<size_t>(s.firstRow);
    start[d + 1] = static_cast<size_t>(s.firstColumn);
    edge[lead] = static_cast<size_t>(v.levelCount);
    edge[d] = static_cast<size_t>(s.rows);
    edge[d + 1] = static_cast<size_t>(s.columns);
    const size_t n = static_cast<size_t>(v.levelCount) * s.rows * s.columns;
    // Shorts and doubles are read as stored and tested against their markers
    // and bounds in their own type before they become floats: the library's
    // own conversion fails the whole read at a double beyond the range of
    // float (a fill of -1e300, say), and two doubles may share one float.
    try {
        if (v.type == NC_SHORT && readBuffer.size() < n) readBuffer.resize(n);
        if (v.type == NC_DOUBLE && doubleReadBuffer.size() < n) doubleReadBuffer.resize(n);
    } catch (...) {
        throwError("Failed to allocate memory");
    }
    {
        const auto lock = lockNetcdf();
        ElapsedTimer timer(readSeconds);
        if (v.type == NC_DOUBLE) {
            if (nc_get_vara_double(fileId, v.id, start, edge, doubleReadBuffer.data()) != NC_NOERR)
                throwError("Failed to read variable (double)");
        } else if (v.type == NC_SHORT) {
            if (nc_get_vara_short(fileId, v.id, start, edge, readBuffer.data()) != NC_NOERR)
                throwError("Failed to read variable (short)");
        } else if (nc_get_vara_float(fileId, v.id, start, edge, out) != NC_NOERR) {
            throwError("Failed to read variable (float)");
        }
    }
    // Values meaning no data become NaN, refused where a column needs them.
    const StoredValues& u = v.stored;
    const float none = std::numeric_limits<float>::quiet_NaN();
    if (v.type == NC_DOUBLE) {
        const double* stored = doubleReadBuffer.data();
        if (u.plainFloats()) {
            const double marker = u.noData[0];
            for (size_t at = 0; at < n; ++at) out[at] = stored[at] == marker ? none : StoredValues::toFloat(stored[at]);
        } else {
            for (size_t at = 0; at < n; ++at) out[at] = u.unpack(stored[at]);
        }
    } else if (v.type == NC_SHORT) {
        for (size_t at = 0; at < n; ++at) out[at] = u.unpack(readBuffer[at]);
    } else if (u.plainFloats()) {
        // The common case, one marker and nothing else: a loop the compiler
        // can vectorise, as unpack would give it. A float variable's marker
        // is a float.
        const float marker = static_cast<float>(u.noData[0]);
        for (size_t at = 0; at < n; ++at) out[at] = out[at] == marker ? none : out[at];
    } else {
        for (size_t at = 0; at < n; ++at) out[at] = u.unpack(out[at]);
    }
}
