// The meteorology of one data time of a trajectory model: one netCDF file,
// whose columns (all levels at one grid point) are derived when an
// interpolation first needs one of their tile block, all the block's columns
// at once from the tiles read for it (the derived vertical wind, potential
// temperature, pressure and boundary-layer height), or, for the blocks the
// other data time needed, as soon as the data time is loaded; the columns
// are derived on OpenMP's threads, the tiles read on one. The tiles of the
// next data time may have been read ahead by a field of their own, whose
// file and tiles load then takes over. And the interpolation state of the
// last point located, one per thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "GridArray.h"
#include "MetFieldTiles.h"
#include "StoredValues.h"

class TrajModel;

class MetField {
public:
    explicit MetField(TrajModel* model);
    ~MetField();
    MetField(const MetField&) = delete;
    MetField& operator=(const MetField&) = delete;

    // ---- netCDF file access
    void open(const std::string& path);
    // Closes the file and lets go of its tiles and their memory.
    void close();
    // Opens the file of data time dataHour (whole hours since serial day 0).
    void openDataHour(long long dataHour);
    void inquire(const char* name);
    bool hasVariable(const char* name);
    int readGrid(const char* name, double* buffer, int capacity);
    // The column of a variable at (row, column): from the tile cache, or with
    // one netCDF read of the column itself when readByTiles is off (the
    // reference the cache is tested against). A value that means no data, or
    // one the quantity cannot have, is refused naming the variable, the grid
    // point, the data time and the file.
    void readColumn(const char* name, int row, int column, float* out, int count);
    // Refuses a file whose latitudes, longitudes or levels differ from the
    // grid in use (read from the start day's file).
    void checkAxes();

    // ---- data times and columns
    // Makes the field hold the data time dataHour (whole hours since serial
    // day 0); takes the file and tiles that ahead read, when it read that one.
    void load(long long dataHour, MetField* ahead = nullptr);
    // Reads the tiles of a block of the open file and keeps them for the
    // field that takes the file; false when they failed or would not leave
    // room under the cap for the two blocks that field's own reads hold.
    bool readBlockAhead(int index);
    // The tile blocks derived for the open data time.
    std::vector<int> derivedBlocks() const;
    // Derives the column at (row, column) for the open data time, unless it
    // is already; reading by tiles, the rest of its tile block with it.
    void ensureColumn(int row, int column);
    // The column alone, read variable by variable.
    void deriveColumn(int row, int column);
    // Every column of the blocks the other field (another data time) has
    // derived; called when this field has loaded its data time.
    void deriveBlocksOf(const MetField& other);
    // The listed tile blocks not derived yet, their reads and derivation
    // overlapping.
    void deriveBlocksAt(const std::vector<int>& indices);
    void loadHybridColumn(int row, int column);
    void loadPressureColumn(int row, int column);

    // ---- interpolation
    double locate(double longitude, double latitude, double z, bool release, bool testSurface);
    // The horizontal part of locate: cell, weights and the four columns.
    void locateHorizontal(double longitude, double latitude);
    double verticalIndex(int row, int column, double z, int& k, double& lowerWeight, double& upperWeight);
    double trilinear(const ColumnGrid& a) const;
    double bilinear(const ColumnGrid& a, int level) const;
    // The node's column on the potential-temperature surface theta.
    void thetaColumn(double theta, int node);
    double thetaAtHeight(double z, int row, int column);
    double heightAtTheta(double theta, int row, int column);
    double heightToTheta(double z);

    // Values at the located point.
    double u() const;
    double v() const;
    double w() const;
    double temperature() const;
    double pressure() const;
    double potentialTemperature() const;
    double heightOnTheta() const;
    double boundaryLayerHeight() const;
    double surfaceHeight() const;
    double topHeight() const;

    double layerThickness() const { return here().layerThickness_m; }
    double latitudeStep() const { return here().latStep_deg; }
    double dataTime() const { return dataTime_days; }
    bool isOpen() const { return fileId != 0; }

    // Columns read since construction, the seconds spent in netCDF calls for
    // them, and (when a log is attached) which ones: lets a benchmark weigh
    // and replay the reads.
    struct ColumnRead {
        long long dataHour;
        int row, column;
    };
    long columnsLoaded = 0;
    double readSeconds = 0;
    double blockSeconds = 0;  // deriving tile blocks, their reads included
    std::vector<ColumnRead>* columnLog = nullptr;

    bool readByTiles = true;
    FieldTiles tiles;  // of the open data time

    // ---- shape and packing of the last variable inquired
    int fileId = 0;
    int variableId = 0;
    int dimensionCount = 0;
    int levelCount = 0;
    int rows = 0;
    int columns = 0;
    int total = 0;
    int type = 0;
    int dimensionIds[4] = {0, 0, 0, 0};
    int dimensionLengths[4] = {0, 0, 0, 0};
    // A leading dimension of length 1 (the one time of a file written with
    // a time axis) left out of the shape above: 0 or 1.
    int leadingDimensions = 0;
    StoredValues stored;  // packing and no-data markers
    std::vector<short> readBuffer;  // packed values; grows, never shrinks
    std::vector<double> doubleReadBuffer;  // double values as stored; grows, never shrinks

    TrajModel* model;

    // levels x latitudes x longitudes; W only in kinematic runs
    ColumnGrid U, V, W, height, temperatureGrid, theta, pressureGrid;
    ColumnGrid boundaryLayer;  // m above the lowest level
    std::unique_ptr<float[]> levelBlock_;  // U, V, W, T, theta and p, level by level

    // ---- interpolation state: of the last point located, one per thread,
    // so that parcels stepped side by side each keep their own.
    struct Point {
        int j0 = 0, j1 = 0, i0 = 0, i1 = 0;
        int lowerLevel[4] = {0, 0, 0, 0};
        double lonStep_deg = 0, distanceFromI0 = 0, distanceFromI1 = 0;
        double latStep_deg = 0, distanceFromJ0 = 0, distanceFromJ1 = 0;
        double layerThickness_m = 0;
        double horizontalWeight[4] = {0, 0, 0, 0};  // (j0,i0), (j0,i1), (j1,i1), (j1,i0)
        double lowerWeight[4] = {0, 0, 0, 0};
        double upperWeight[4] = {0, 0, 0, 0};
        // U, V, height, T and p on the parcel's potential-temperature surface
        // at the four nodes (isentropic runs).
        float onTheta[5][4] = {};
        // Set when a parcel stepped on a worker thread starts: the layer
        // thickness is then the one its predecessor in the run left, unknown
        // yet; the first step's other limits are kept so that the run can
        // tell afterwards whether that thickness would have changed it.
        bool thicknessUnknown = false, thicknessAsked = false;
        double askedStep_s = 0, askedSpeed = 0;  // s; |w| + 1e-9, m/s
    };
    // The point of the calling thread.
    Point& here();
    const Point& here() const;
    // Room for one point per thread, each starting as the run's own (thread 0's).
    void preparePoints(int threads);
    // While set, a column not derived yet is refused (NotDerived) instead of
    // derived: parcels are being stepped on worker threads.
    bool stepsInParallel = false;
    struct NotDerived {};

    // ---- the open data time
    std::string filePath;  // of the open file
    double dataTime_days = 0;
    long long dataHour = -1;
    int year = -1, month = -1, day = -1, hour = -1;

private:
    // Shape and packing of a variable of the open file, inquired once.
    struct FileVariable {
        std::string name;
        bool present = false;
        int id = 0, dimensionCount = 0, levelCount = 0, rows = 0, columns = 0, type = 0;
        int leadingDimensions = 0;
        StoredValues stored;
    };
    // Index in fileVariables_ of a variable, inquired on first use.
    int fileVariable(const char* name);
    // Closes the netCDF file; its tiles' memory stays, for the next file's.
    void closeFile();
    // The open file, its variables and tiles, from a field that read them ahead.
    void takeFile(MetField& ahead);
    int lookUpVariable(const char* name);
    // The tile of variable index holding (row, column), read if not held.
    const float* tileAt(int index, int row, int column);
    // All levels of a variable over the rows and columns of s, unpacked,
    // into out in the file's order (level plane after level plane).
    void readSlab(const FileVariable& v, const TileShape& s, float* out);
    // Refuses a column's values that mean no data (NaN once read) or that
    // the quantity named cannot have.
    void checkColumnValues(const char* name, int row, int column, const float* values, int count) const;

    // What a column is derived from, levels from the ground up. The 10 m
    // wind, 2 m temperature and the optional surface variables serve
    // pressure levels; omega is not read in isentropic runs.
    struct ColumnInputs {
        const float *u = nullptr, *v = nullptr, *t = nullptr, *z = nullptr, *omega = nullptr;
        float surfacePressure = 0;  // Pa
        float u10 = 0, v10 = 0;     // m/s
        float t2 = 0;               // K
        const float* surfaceHeight = nullptr;  // m, when the file has it
        const float* surfaceOmega = nullptr;   // Pa/s, when the file has it
    };
    // Working room of one column's derivation; one per thread when a
    // block's columns are derived side by side.
    struct DeriveScratch {
        std::vector<float> levels;     // the level columns u, v, T, z, omega, from the ground up
        std::vector<float> w;          // m/s, vertical wind of a pressure-level column
        std::vector<double> pressure;  // Pa, at the hybrid levels of a column
    };
    // Each writes only the column at (row, column) of the arrays.
    // One column's levels in each derived grid, set a level at a time; w has
    // no levels in an isentropic run and is then left alone.
    struct ColumnLevels {
        ColumnGrid::Levels u, v, w, t, z, theta, p;
        void set(int level, float uu, float vv, float tt, float th, float zz, float ww, float pp) const;
    };
    ColumnLevels columnLevels(int row, int column);
    void deriveHybridColumn(int row, int column, const ColumnInputs& in, DeriveScratch& scratch);
    void derivePressureColumn(int row, int column, const ColumnInputs& in, DeriveScratch& scratch);
    // Given (PBLH), or from the potential temperature when given is null.
    void deriveBoundaryLayer(int row, int column, const float* given);
    // The checks a column read of a variable passes before it is read.
    void checkColumnRead(const FileVariable& v, const char* name, int count) const;
    // The tile of a model variable holding (row, column), read if not held.
    const float* blockTile(int slot, int row, int column, int count);
    // A tile block: its place, levels and which surface variables it has,
    // the bytes of its tiles and, once read, the tiles.
    struct BlockInputs {
        TileShape shape{0, 0, 0, 0};
        bool pressureLevels = true, surfaceHeight = false, surfaceOmega = false, givenBoundaryLayer = false;
        int levels = 0;  // of the level variables
        size_t bytes = 0;
        const float* levelTile[5] = {};  // u, v, T, z, omega
        const float *pressureTile = nullptr, *windTile[2] = {}, *temperatureTile = nullptr;
        const float *surfaceHeightTile = nullptr, *surfaceOmegaTile = nullptr, *boundaryLayerTile = nullptr;
    };
    BlockInputs blockInputs(int index);
    // Whether every value a block's column at place at is derived from can
    // be used; a column that cannot is left for its own reads to refuse.
    bool blockColumnUsable(const BlockInputs& b, size_t at) const;
    void readBlock(BlockInputs& b);
    // Derives the listed blocks not derived yet, reading a block's tiles
    // while the blocks before it are derived only where the cap holds them all.
    void deriveBlocks(const std::vector<int>& indices);
    // The block's columns at places [from, to) of its tiles; marks those
    // derived in derivedNow, one place per column, and returns how many.
    long deriveBlockColumns(const BlockInputs& b, long from, long to, char* derivedNow, DeriveScratch& scratch);
    std::vector<char> blockDerived_;  // per tile block: derived for the open data time
    std::vector<char> blockDerivedNow_;  // per place of the blocks being derived: derived by this pass
    DeriveScratch scratch_;              // of a column derived alone

    std::vector<FileVariable> fileVariables_;
    std::vector<int> slotVariable_;  // per name slot of the model: index in fileVariables_, or -1
    // Reads u, v, T and z of one column load into scratch_ and points in at
    // them and at omega's room, which it returns for the caller to read.
    float* readLevelColumns(int row, int column, int levels, ColumnInputs& in);

    // Which columns the open data time has loaded: the number of the load
    // that read each column (loads are counted from 1).
    std::vector<unsigned> columnLoad_;
    unsigned loadNumber_ = 0;
    std::vector<double> levelThetaFactor_;  // (p0 / p)^kappa of each pressure level
    // Sizes the arrays for the model's grid, levels and mode; a change of
    // any of them drops what was loaded.
    void ensureArrays();
    void computeBoundaryLayer(int row, int column);
    std::vector<Point> points_{1};
    double onThetaSum(int quantity) const;

    int sizedLevels = 0, sizedRows = 0, sizedColumns = 0;
    bool sizedIsentropic = false;
    int sizedLevelKind = -1;
};
