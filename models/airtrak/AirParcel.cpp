// Release, records and the predictor-corrector steps of an air parcel.
#include "AirParcel.h"

#include <algorithm>
#include <cmath>

#include "RecordText.h"
#include "SerialDay.h"
#include "Sphere.h"
#include "ThrowError.h"
#include "TrajModel.h"

namespace {
constexpr double kSecondsPerDay = 86400.0;
// Floor for a step that is cut short by the wind limits; a remainder no longer than this is taken
// whole.
constexpr double kSmallestStep_s = 10.0;
// About 0.09 s. Times are in days and built up by repeated addition, so the loops stop near the
// target instead of testing for equality.
constexpr double kStepEnd_days = 1e-6;
constexpr double kRadiansPerDegreeInStep = 0.017453293;
}  // namespace

// The fields answer for the point they were last located at, so both must have been located at the
// parcel's position before this call. The results feed the next step's wind, step length and
// height limits.
void AirParcel::takeTimeWeighted(TrajModel& model, double w0, double w1)
{
    MetField& f0 = model.field0();
    MetField& f1 = model.field1();
    u = w0 * f0.u() + w1 * f1.u();
    v = w0 * f0.v() + w1 * f1.v();
    pressure = w0 * f0.pressure() + w1 * f1.pressure();
    boundaryLayerHeight = w0 * f0.boundaryLayerHeight() + w1 * f1.boundaryLayerHeight();
    topHeight = w0 * f0.topHeight() + w1 * f1.topHeight();
    surfaceHeight = w0 * f0.surfaceHeight() + w1 * f1.surfaceHeight();
    temperature = w0 * f0.temperature() + w1 * f1.temperature();
    // On a surface of constant potential temperature there is no separate vertical wind, and theta
    // keeps the value that release() gave it.
    if (model.isentropic) {
        w = 0;
    } else {
        w = w0 * f0.w() + w1 * f1.w();
        theta = w0 * f0.potentialTemperature() + w1 * f1.potentialTemperature();
    }
}

// The values must stand in the order of Motion's members. Records are saved as lengths only, which
// is enough because recording just appends.
AirParcel::Motion AirParcel::motion() const
{
    return {parcelTheta, theta, pressure, temperature, longitude, latitude, height, surfaceHeight,
            boundaryLayerHeight, topHeight, u, v, w, recordValues.size(), recordText.size()};
}

void AirParcel::resume(const Motion& m)
{
    parcelTheta = m.parcelTheta;
    theta = m.theta;
    pressure = m.pressure;
    temperature = m.temperature;
    longitude = m.longitude;
    latitude = m.latitude;
    height = m.height;
    surfaceHeight = m.surfaceHeight;
    boundaryLayerHeight = m.boundaryLayerHeight;
    topHeight = m.topHeight;
    u = m.u;
    v = m.v;
    w = m.w;
    // Cuts off whatever was recorded after the snapshot. This holds only while the records are at
    // least as long as they were then.
    recordValues.resize(m.recordValues);
    recordText.resize(m.recordText);
}

void AirParcel::release(TrajModel& model, double T)
{
    longitude = initialLongitude;
    latitude = initialLatitude;
    height = initialHeight;
    recordValues.clear();
    recordText.clear();
    // The parcel travels in 0 to 360 degrees: a start at -30 becomes 330, and record() turns it
    // back for display.
    if (initialLongitude < 0) longitude += 360.0;
    double w0, w1;
    model.timeWeights(T, w0, w1);
    // Written as a negated comparison so that NaN weights are refused too; the small excess over 1
    // allows for rounding.
    if (!(w0 + w1 <= 1.000000001)) throwError("Bad initial time");
    MetField& f0 = model.field0();
    MetField& f1 = model.field1();
    // A height above ground needs the terrain first, so both fields are located horizontally and
    // the weighted surface height is added before the full lookup below.
    if (aboveGround) {
        f0.locateHorizontal(longitude, latitude);
        f1.locateHorizontal(longitude, latitude);
        height += w0 * f0.surfaceHeight() + w1 * f1.surfaceHeight();
    }
    const double z0 = f0.locate(longitude, latitude, height, true, !aboveGround);
    const double z1 = f1.locate(longitude, latitude, height, true, !aboveGround);
    takeTimeWeighted(model, w0, w1);
    if (model.isentropic) {
        // For an isentropic run the lookups' return values are weighted into the potential
        // temperature that the parcel then keeps.
        parcelTheta = theta = w0 * z0 + w1 * z1;
    } else {
        parcelTheta = 0;
    }
}

void AirParcel::record(TrajModel& model, double x)
{
    (void)model;
    // Rounding or terrain interpolation may put the parcel slightly below ground, so a negative
    // height is shown as 0.
    double h = aboveGround ? height - surfaceHeight : height;
    if (h < 0) h = 0;
    // Only parcels released at a negative longitude are shown that way: 330 becomes -30, while the
    // same place stays 330 for a release at 330.
    const double shownLongitude = (initialLongitude < 0 && longitude > 180.0) ? longitude - 360.0 : longitude;
    const double values[kFloatsPerRecord] = {latitude, shownLongitude, h, boundaryLayerHeight, u, v, w, temperature, pressure};
    for (double value : values) recordValues.push_back(static_cast<float>(value));
    const CalendarTime t = splitSerialDay(x);
    // Year,Month,Day,Hour,Minute, then the values with the decimals each is shown with.
    for (int part : {t.year, t.month, t.day, t.hour, t.minute}) {
        appendInteger(recordText, part);
        recordText += ',';
    }
    // Matches the order of values above: w, the seventh, gets 4 decimals and pressure, the last,
    // none. The text is made from the doubles, not from the stored floats.
    const int decimals[kFloatsPerRecord] = {4, 4, 1, 1, 1, 1, 4, 1, 0};
    for (int n = 0; n < kFloatsPerRecord; ++n) {
        appendFixed(recordText, values[n], decimals[n]);
        recordText += n + 1 < kFloatsPerRecord ? ',' : '\n';
    }
}

void AirParcel::step(TrajModel& model, double from, double to)
{
    if (model.isentropic)
        stepIsentropic(model, from, to);
    else
        stepKinematic(model, from, to);
}

// Returns the step length in seconds without a sign, advances t by it in direction d and sets the
// weights for the new t. Longer steps are cut so that the parcel crosses at most the fraction
// model.ctl of a layer or grid cell.
double AirParcel::timeStep(TrajModel& model, int d, double target, double& t, double& w0, double& w1)
{
    double dt = std::fabs(target - t) * kSecondsPerDay;  // s
    if (dt > kSmallestStep_s) {
        MetField& f0 = model.field0();
        if (!model.isentropic) {
            MetField::Point& p = f0.here();
            if (p.thicknessUnknown) {
                // The thickness left by the parcel before this one, known
                // only once the run has it: keep what it is compared with.
                p.thicknessAsked = true;
                p.askedStep_s = dt;
                p.askedSpeed = std::fabs(w) + 1e-9;
            } else {
                dt = std::min(dt, f0.layerThickness() * model.ctl / (std::fabs(w) + 1e-9));
            }
        }
        // Cells narrow towards the poles: at latitude 60 the cosine is 0.5, so the width and the
        // permitted step are half those at the equator. The 1e-9 avoids dividing by zero in still
        // air.
        const double cellWidth_m = std::cos(latitude * kRadiansPerDegreeInStep) * (f0.latitudeStep() * sphere::kMetresPerDegree);
        dt = std::min(dt, cellWidth_m * model.ctl / (std::sqrt(u * u + v * v) + 1e-9));
        // Raising the step to 10 s cannot overshoot the target, because this branch runs only when
        // more than 10 s remain.
        dt = std::max(dt, kSmallestStep_s);
    }
    t += d * dt / kSecondsPerDay;
    model.timeWeights(t, w0, w1);
    return dt;
}

// Mirrors the new height at the limits of the parcel's last accepted position. With the surface at
// 100, a move from 150 by -80 gives 70 and comes back as 130. Outside global runs a height above
// the top is returned as it is, and stepKinematic() hands the parcel over.
double AirParcel::reflectHeight(TrajModel& model, double dz, double z) const
{
    const double h = z + dz;
    if (surfaceHeight > h) return 2.0 * surfaceHeight - h;
    if (h > topHeight && model.global) return 2.0 * topHeight - h;
    return h;
}

// Here a is the time the parcel has reached and t the end of the step being tried. Position and a
// change only after both passes stay inside, so a parcel handed over still stands at its last
// accepted point, with a as its time.
void AirParcel::stepKinematic(TrajModel& model, double a, double b)
{
    const int d = a < b ? 1 : -1;
    MetField& f0 = model.field0();
    MetField& f1 = model.field1();
    double t = a;
    while (std::fabs(b - a) > kStepEnd_days) {
        double w0, w1;
        const double s = d * timeStep(model, d, b, t, w0, w1);  // signed step, s

        // Predictor: the wind at the start of the step.
        double lon = longitude, lat = latitude;
        moveOnSphere(lon, lat, s * u, s * v, model.global);
        if (!model.inside(lon, lat)) return model.handOver(*this, a, b);
        const double zPredicted = reflectHeight(model, s * w, height);
        if (zPredicted >= topHeight) return model.handOver(*this, a, b);
        f0.locate(lon, lat, zPredicted, false, false);
        f1.locate(lon, lat, zPredicted, false, false);
        // The weights already belong to the end of the step, so this averages the wind at the
        // start with the wind at the predicted point and the later time.
        const double uMean = (u + f0.u() * w0 + f1.u() * w1) / 2.0;
        const double vMean = (v + f0.v() * w0 + f1.v() * w1) / 2.0;
        const double wMean = (w + f0.w() * w0 + f1.w() * w1) / 2.0;

        // Corrector: the mean of the winds at both ends.
        lon = longitude;
        lat = latitude;
        moveOnSphere(lon, lat, s * uMean, s * vMean, model.global);
        if (!model.inside(lon, lat)) return model.handOver(*this, a, b);
        const double zCorrected = reflectHeight(model, s * wMean, height);
        if (zCorrected >= topHeight) return model.handOver(*this, a, b);

        longitude = lon;
        latitude = lat;
        height = zCorrected;
        a = t;
        // The fields still point at the predicted position; they are located again so that the
        // next step starts from the wind at the corrected one.
        f0.locate(longitude, latitude, height, false, false);
        f1.locate(longitude, latitude, height, false, false);
        takeTimeWeighted(model, w0, w1);
    }
}

// Same scheme as stepKinematic(), but the fields are looked up by parcelTheta instead of height,
// so only the horizontal move is predicted and corrected, and only leaving the area hands the
// parcel over.
void AirParcel::stepIsentropic(TrajModel& model, double a, double b)
{
    const int d = a < b ? 1 : -1;
    MetField& f0 = model.field0();
    MetField& f1 = model.field1();
    double t = a;
    while (std::fabs(b - a) > kStepEnd_days) {
        double w0, w1;
        const double s = d * timeStep(model, d, b, t, w0, w1);

        double lon = longitude, lat = latitude;
        moveOnSphere(lon, lat, s * u, s * v, model.global);
        if (!model.inside(lon, lat)) return model.handOver(*this, a, b);
        f0.locate(lon, lat, parcelTheta, false, false);
        f1.locate(lon, lat, parcelTheta, false, false);
        const double uMean = (u + f0.u() * w0 + f1.u() * w1) / 2.0;
        const double vMean = (v + f0.v() * w0 + f1.v() * w1) / 2.0;

        lon = longitude;
        lat = latitude;
        moveOnSphere(lon, lat, s * uMean, s * vMean, model.global);
        if (!model.inside(lon, lat)) return model.handOver(*this, a, b);

        longitude = lon;
        latitude = lat;
        a = t;
        f0.locate(longitude, latitude, parcelTheta, false, false);
        f1.locate(longitude, latitude, parcelTheta, false, false);
        takeTimeWeighted(model, w0, w1);
        // Height is a result here, not an input: it is read where the parcel's surface lies at the
        // new position, after both fields were located there.
        height = w0 * f0.heightOnTheta() + w1 * f1.heightOnTheta();
    }
}
