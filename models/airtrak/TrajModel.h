// The trajectory model: grid, levels, two data-time fields, parcels and the
// run that steps them and delivers their records.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AirParcel.h"
#include "GridArray.h"
#include "MetField.h"
#include "ReadAhead.h"
#include "kvlib.h"
#include "kvscriptfile.h"

constexpr TypeTag kTrajModelTag = 0x41544B;  // 'ATK'

enum FieldSlot {
    kPre = 0, kLat, kLon, kUWND, kU10M, kVWND, kV10M, kWWND, kW10M, kHGTS, kSHGT,
    kTEMP, kT02M, kPRSS, kPBLH, kA, kB, kFieldSlotCount
};

constexpr int kFieldNameSize = 16;        // bytes, terminator included
constexpr int kDirectoryCapacity = 1022;  // characters; a "/" may be appended
constexpr int kGridCapacity = 1024;       // values of one grid or level variable

class TrajModel {
public:
    TrajModel(const char* directory, int resolution_h);
    ~TrajModel();
    TrajModel(const TrajModel&) = delete;
    TrajModel& operator=(const TrajModel&) = delete;

    // ---- operations of the script methods
    void addParcel(double longitude, double latitude, double height, bool aboveGround);
    void clearParcels();
    void setFieldName(int slot, const char* name);
    void openOutput(const char* name);
    void setOuterModel(TrajModel* outer);
    void initialize(double localTime, int utcOffset_h);
    void run(int direction, int hours, int releases, int interval_h);

    // ---- time levels
    void setTimeLevels(double x, int direction);
    void advanceTimeLevel(double x, int direction);
    // The run of this model and its outer models ends at time end: each may
    // read ahead the data times up to the one after it.
    void planReadAhead(double end, int direction);
    // Stops reading ahead, in this model and its outer models.
    void stopReadingAhead();
    // Time weights of the two fields at time t.
    void timeWeights(double t, double& w0, double& w1) const;
    // The file of data time year-month-day hour UTC in the data folder:
    // YYYYMM/YYYYMMDDHH.cdf, or YYYY/YYYYMM/YYYYMMDDHH.cdf when the first
    // cannot be opened.
    std::string dataFilePath(int year, int month, int day, int hour) const;

    // ---- grid
    bool latIndex(double latitude, int& j0, int& j1, double& step, double& fromJ0, double& fromJ1) const;
    bool lonIndex(double longitude, int& i0, int& i1, double& step, double& fromI0, double& fromI1) const;
    bool inside(double longitude, double latitude) const;
    // The model keeps longitudes in 0..360; a grid stored in the -180..180
    // convention (first longitude below 0) sees them shifted into
    // [first, first + 360).
    double gridLongitude(double longitude) const;
    void handOver(AirParcel& parcel, double from, double to);
    // Steps every parcel from `from` to `to` and, when record is set,
    // records each at recordTime: side by side on OpenMP's threads where
    // that is safe, with what one thread gives, to the bit.
    void stepParcels(double from, double to, bool record, double recordTime);
    // The OpenMP threads that derive columns and step parcels, now and
    // in a run that reads ahead or not.
    int workerThreads() const;
    static int workerThreads(bool readingAhead);
    // Parcel stretches stepped by stepParcels on worker threads and kept,
    // and those stepped again on the run's thread.
    long stepsKept = 0, stepsAgain = 0;

    std::string header(int direction) const;
    const char* fieldName(int slot) const { return variableNames[slot]; }
    MetField& field0() { return *fieldT0; }
    MetField& field1() { return *fieldT1; }

    static bool validResolution(int resolution_h) { return resolution_h >= 1 && resolution_h <= 24 && 24 % resolution_h == 0; }

    // Hands a parcel's header, record text and floats to the script callback.
    using CallbackDelivery = void (*)(TrajModel& model, AirParcel& parcel, const std::string& header);

    // ---- state (plain members, as the handlers and the fields read them)
    EngineContext callbackContext = nullptr;
    ScriptFunction callbackFunction = nullptr;
    CallbackDelivery deliverToScript = nullptr;  // set by the script interface
    // How the files a script names are opened (the host's check of them),
    // on the reading thread too; set by the script interface.
    kvfile::Opener openFile;
    // The output file's opener: a path that is the process's standard
    // output gives stdout itself, shared with the script's print.
    kvfile::OutputOpener openOutputFile;
    TrajModel* outer = nullptr;                 // not owned
    std::vector<TrajModel*> innerModels;        // models that nest into this one
    std::unique_ptr<MetField> fieldT0, fieldT1;
    std::unique_ptr<ReadAhead> ahead;           // the data time after fieldT1's
    double ctl = 0.2;
    double latFirst = 0, latStep = 0, latLast = 0;
    double lonFirst = 0, lonStep = 0, lonLast = 0;
    long long hourT0 = 0, hourT1 = 0;           // data times, whole hours since serial day 0
    bool readsAhead = true;                     // off: each data time is read when loaded (the reference)
    bool readAheadPlanned = false;              // a run is going that reads ahead, up to lastDataHour
    long long lastDataHour = 0;                 // the last data time the run loads
    double start = 0;                           // serial days, UTC
    int resolution;                             // hours
    int utcOffset = 0;                          // hours
    int latCount = 0, lonCount = 0;
    bool global = false;
    int levelKind = 0;                          // 0 pressure levels, 1 hybrid levels
    bool levelsTopDown = false;                 // the files list levels from the top; columns are turned as read
    bool isentropic = false;
    FILE* output = stdout;                      // null after a failed open
    std::string outputName = "standard output"; // the output's name in messages
    std::vector<std::unique_ptr<AirParcel>> parcels;
    std::string directory;
    GridArray<double> A, B, pressure, logPressure;
    char variableNames[kFieldSlotCount][kFieldNameSize];

    bool initialized = false;   // time or julian succeeded
    int busy = 0;               // runs using this model right now
    bool destroyPending = false;  // the script dropped the model during a run

    bool hasCallback() const { return callbackContext && callbackFunction && deliverToScript; }

private:
    // Starts reading the data time after fieldT1's, the blocks from's columns
    // were derived in, when the run loads it, into the memory of fieldT0's
    // tiles.
    void readAhead(const MetField& from, int direction);
    // The tile blocks holding the grid nodes around the parcels' release points.
    std::vector<int> releaseBlocks() const;
    void deliver(AirParcel& parcel, const std::string& headerText);
    void readGridAxis(MetField& file, int slot, double* buffer, double& first, double& step, double& last, int& count);
};

// Levels of a model's fields: hybrid levels, or the surface plus the pressure levels.
int fieldLevelCount(const TrajModel& model);
