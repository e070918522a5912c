// Data sets and helpers shared by the unit tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "TrajModel.h"

// Directory holding every generated test data set (written once per process).
const std::string& testData();

// A fresh file name inside a per-process temporary directory.
std::string temporaryFile(const std::string& stem);

// One record line of a run's text output, split at the commas.
struct Record {
    int year, month, day, hour, minute;
    double lat, lon, height, pblh, u, v, w, temperature, pressure;
};

// Runs the model into a temporary file; returns the record lines (header lines dropped).
std::vector<Record> runToRecords(TrajModel& model, int direction, int hours, int releases, int interval,
                                 std::string* text = nullptr);

// A model over the named data set, set to a UTC time.
struct ModelAt {
    TrajModel model;
    ModelAt(const std::string& set, int resolution, int year, int month, int day, int hour, int minute = 0, int offset = 0);
};

// Closed form of the linear-wind data sets: longitude (degrees) of a parcel
// at the equator after t seconds, released at lon0 when the wind was u0 m/s
// and growing by 1 m/s per hour.
double linearWindLongitude(double lon0, double u0, double t_s);

// Expected text output of a shell command (for references computed by system tools).
std::string commandOutput(const std::string& command);

// The failure text a call throws, or "no failure".
std::string failureOf(const std::function<void()>& f);
