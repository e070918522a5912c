// One air parcel: its release point, its state along the path and its records.
#pragma once

#include <string>
#include <vector>

class TrajModel;

class AirParcel {
public:
    AirParcel(double longitude, double latitude, double height, bool aboveGround);

    void release(TrajModel& model, double T);
    void record(TrajModel& model, double localTime);
    void step(TrajModel& model, double from, double to);
    void stepKinematic(TrajModel& model, double from, double to);
    void stepIsentropic(TrajModel& model, double from, double to);
    double timeStep(TrajModel& model, int direction, double target, double& t, double& w0, double& w1);
    double reflectHeight(TrajModel& model, double dz, double z) const;

    static constexpr int kFloatsPerRecord = 9;

    // What steps and records change: a parcel stepped on a worker thread
    // that must be stepped again on the run's thread starts from it.
    struct Motion {
        double parcelTheta, theta, pressure, temperature, longitude, latitude, height, surfaceHeight,
            boundaryLayerHeight, topHeight, u, v, w;
        size_t recordValues, recordText;
    };
    Motion motion() const;
    void resume(const Motion& m);

    std::vector<float> recordValues;  // lat, lon, height, BL height, u, v, w, T, P per record
    std::string recordText;
    double initialLongitude, initialLatitude, initialHeight;
    double parcelTheta = 0;     // K; the surface an isentropic parcel follows
    double theta = 0;           // K, at the parcel (kinematic runs)
    double pressure = 0;        // Pa
    double temperature = 0;     // K
    double longitude = 0, latitude = 0;  // degrees; longitude in 0..360
    double height = 0;          // m above sea level
    double surfaceHeight = 0;   // m
    double boundaryLayerHeight = 0;  // m
    double topHeight = 0;       // m
    double u = 0, v = 0, w = 0; // m/s
    bool aboveGround;

private:
    void takeTimeWeighted(TrajModel& model, double w0, double w1);
};
