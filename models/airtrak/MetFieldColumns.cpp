// Data times and columns of a MetField: which file holds a data time, and
// the derived quantities of each column read.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Intero.h"
#include "MetField.h"
#include "SerialDay.h"
#include "ThrowError.h"
#include "TrajModel.h"

namespace {
// w = T * omega * (-Rd / g) / p with Rd = 286.04 J kg-1 K-1 and g = 9.8 m s-2.
constexpr double kOmegaToW = -29.187755102040818;
constexpr double kReferencePressure_Pa = 100000.0;
constexpr double kPoissonExponent = 0.286;
constexpr float kDefaultBoundaryLayer_m = 250.0f;
constexpr double kBoundaryLayerThetaExcess_K = 2.0;

bool fileReadable(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

double thetaOf(double temperature_K, double pressure_Pa)
{
    return temperature_K * std::pow(kReferencePressure_Pa / pressure_Pa, kPoissonExponent);
}
}  // namespace

int fieldLevelCount(const TrajModel& model)
{
    return model.levelKind == 1 ? model.B.total : model.pressure.total + 1;
}

void MetField::ensureArrays()
{
    const int L = fieldLevelCount(*model);
    const int nLat = model->latCount, nLon = model->lonCount;
    if (L == sizedLevels && nLat == sizedRows && nLon == sizedColumns && model->isentropic == sizedIsentropic &&
        model->levelKind == sizedLevelKind && !U.empty())
        return;
    for (ColumnGrid* a : {&U, &V, &height, &temperatureGrid, &theta, &pressureGrid}) a->resize(L, nLat, nLon);
    boundaryLayer.resize(1, nLat, nLon);
    columnLoad_.assign(static_cast<size_t>(nLat) * nLon, 0u);
    if (model->isentropic) {
        for (ColumnGrid* a : {&pressureOnTheta, &UOnTheta, &VOnTheta, &heightOnThetaGrid, &temperatureOnTheta})
            a->resize(1, nLat, nLon);
        W.release();
    } else {
        W.resize(L, nLat, nLon);
        for (ColumnGrid* a : {&pressureOnTheta, &UOnTheta, &VOnTheta, &heightOnThetaGrid, &temperatureOnTheta})
            a->release();
    }
    sizedLevels = L;
    sizedRows = nLat;
    sizedColumns = nLon;
    sizedIsentropic = model->isentropic;
    sizedLevelKind = model->levelKind;
    // What was read belongs to the old shape: force the next load to read again.
    close();
}

void MetField::load(long long wantedHour)
{
    ensureArrays();
    const long long serial = wantedHour >= 0 ? wantedHour / 24 : -((-wantedHour + 23) / 24);
    const int hourOfDay = static_cast<int>(wantedHour - serial * 24);
    int y, m, d;
    serialDayToDate(serial, y, m, d);
    if (fileId != 0 && y == year && m == month && d == day && hourOfDay == hour) return;

    char name[64];
    std::snprintf(name, sizeof(name), "%d%02d/%d%02d%02d%02d.cdf", y, m, y, m, d, hourOfDay);
    std::string path = model->directory + name;
    if (!fileReadable(path)) {
        std::snprintf(name, sizeof(name), "%d/%d%02d/%d%02d%02d%02d.cdf", y, y, m, y, m, d, hourOfDay);
        path = model->directory + name;
    }
    open(path);
    year = y;
    month = m;
    day = d;
    hour = hourOfDay;
    dataHour = wantedHour;
    dataTime_days = static_cast<double>(wantedHour) / 24.0;
    // Every column of the new data time is still to be read.
    if (++loadNumber_ == 0) {
        std::fill(columnLoad_.begin(), columnLoad_.end(), 0u);
        loadNumber_ = 1;
    }
    // theta = T (p0 / p)^kappa: the factor of each pressure level once per file.
    levelThetaFactor_.clear();
    if (model->levelKind == 0)
        for (int i = 0; i < model->pressure.total; ++i)
            levelThetaFactor_.push_back(std::pow(kReferencePressure_Pa / model->pressure[i], kPoissonExponent));
}

void MetField::columnScratch(int L, float*& u, float*& v, float*& t, float*& z, float*& w, float*& omega)
{
    columnScratch_.assign(static_cast<size_t>(6) * L, 0.0f);
    u = columnScratch_.data();
    v = u + L;
    t = v + L;
    z = t + L;
    w = z + L;
    omega = w + L;
}

void MetField::ensureColumn(int row, int column)
{
    unsigned& loaded = columnLoad_[static_cast<size_t>(row) * model->lonCount + column];
    if (loaded == loadNumber_) return;
    // A column that fails half-read stays unloaded.
    if (model->levelKind == 1)
        loadHybridColumn(row, column);
    else
        loadPressureColumn(row, column);
    computeBoundaryLayer(row, column);
    loaded = loadNumber_;
    ++columnsLoaded;
    if (columnLog) columnLog->push_back({dataHour, row, column});
}

void MetField::loadHybridColumn(int row, int column)
{
    TrajModel& m = *model;
    const int L = fieldLevelCount(m);
    float surfacePressure_Pa = 0;
    readColumn(m.fieldName(kPRSS), row, column, &surfacePressure_Pa, 1);
    for (int i = 0; i < m.A.total; ++i) {
        m.pressure[i] = m.B[i] * surfacePressure_Pa + m.A[i];
        if (!(m.pressure[i] > 0)) throwError("Non-positive pressure at a hybrid level for ", m.fieldName(kPRSS));
        m.logPressure[i] = std::log(m.pressure[i]);
    }
    float *u, *v, *t, *z, *w, *omega;
    columnScratch(L, u, v, t, z, w, omega);
    readColumn(m.fieldName(kUWND), row, column, u, L);
    readColumn(m.fieldName(kVWND), row, column, v, L);
    readColumn(m.fieldName(kTEMP), row, column, t, L);
    readColumn(m.fieldName(kHGTS), row, column, z, L);
    if (!m.isentropic) {
        readColumn(m.fieldName(kWWND), row, column, omega, L);
        for (int i = 0; i < L; ++i) w[i] = static_cast<float>(t[i] * omega[i] * kOmegaToW / m.pressure[i]);
    }
    for (int k = 0; k < L; ++k) {
        V.at(k, row, column) = v[k];
        temperatureGrid.at(k, row, column) = t[k];
        height.at(k, row, column) = z[k];
        theta.at(k, row, column) = static_cast<float>(thetaOf(t[k], m.pressure[k]));
        if (!m.isentropic) W.at(k, row, column) = w[k];
        pressureGrid.at(k, row, column) = static_cast<float>(m.pressure[k]);
        U.at(k, row, column) = u[k];
    }
}

void MetField::loadPressureColumn(int row, int column)
{
    TrajModel& m = *model;
    const int n = m.pressure.total;  // pressure levels; level 0 of the field is the surface
    float us = 0, vs = 0, Ts = 0, ps = 0;
    readColumn(m.fieldName(kU10M), row, column, &us, 1);
    readColumn(m.fieldName(kV10M), row, column, &vs, 1);
    readColumn(m.fieldName(kT02M), row, column, &Ts, 1);
    readColumn(m.fieldName(kPRSS), row, column, &ps, 1);
    if (!(ps > 0)) throwError("Non-positive surface pressure in ", m.fieldName(kPRSS));

    // The two pressure levels around the surface pressure.
    const double* logp = &m.logPressure[0];
    const double x = std::min(std::log(static_cast<double>(ps)), static_cast<double>(static_cast<float>(logp[0])));
    int k = 0;
    const bool rising = logp[n - 1] > logp[0];
    if (rising) {
        if (x > logp[n - 1])
            k = n - 2;
        else if (x < logp[0])
            k = 0;
        else
            for (int i = 0; i < n; ++i)
                if (logp[i] <= x) k = i;
    } else {
        if (x < logp[n - 1])
            k = n - 2;
        else if (x > logp[0])
            k = 0;
        else
            for (int i = 0; i < n; ++i)
                if (logp[i] >= x) k = i;
    }
    k = std::min(k, n - 2);

    float *u, *v, *t, *z, *w, *omega;
    columnScratch(n, u, v, t, z, w, omega);
    readColumn(m.fieldName(kUWND), row, column, u, n);
    readColumn(m.fieldName(kVWND), row, column, v, n);
    readColumn(m.fieldName(kTEMP), row, column, t, n);
    readColumn(m.fieldName(kHGTS), row, column, z, n);
    double surfaceHeight_m;
    if (hasVariable(m.fieldName(kSHGT))) {
        float h = 0;
        readColumn(m.fieldName(kSHGT), row, column, &h, 1);
        surfaceHeight_m = h;
    } else {
        surfaceHeight_m = intero1D(logp[k], logp[k + 1], x, z[k], z[k + 1]);
    }
    double surfaceW = 0;
    if (!m.isentropic) {
        readColumn(m.fieldName(kWWND), row, column, omega, n);
        for (int i = 0; i < n; ++i) w[i] = static_cast<float>(t[i] * omega[i] * kOmegaToW / m.pressure[i]);
        if (hasVariable(m.fieldName(kW10M))) {
            float omegaSurface = 0;
            readColumn(m.fieldName(kW10M), row, column, &omegaSurface, 1);
            surfaceW = omegaSurface * kOmegaToW * Ts / ps;
        } else {
            surfaceW = intero1D(logp[k], logp[k + 1], x, w[k], w[k + 1]);
        }
    }
    const float surfaceTheta = static_cast<float>(thetaOf(Ts, ps));
    auto setLevel = [&](int level, float uu, float vv, float tt, float th, float zz, float ww, float pp) {
        V.at(level, row, column) = vv;
        temperatureGrid.at(level, row, column) = tt;
        theta.at(level, row, column) = th;
        height.at(level, row, column) = zz;
        if (!m.isentropic) W.at(level, row, column) = ww;
        pressureGrid.at(level, row, column) = pp;
        U.at(level, row, column) = uu;
    };
    setLevel(0, us, vs, Ts, surfaceTheta, static_cast<float>(surfaceHeight_m), static_cast<float>(surfaceW), ps);
    for (int i = 0; i < n; ++i) {
        // A level under the ground, or less than 1 m above it, carries the surface values.
        if (surfaceHeight_m + 1.0 > z[i])
            setLevel(i + 1, us, vs, Ts, surfaceTheta, static_cast<float>(surfaceHeight_m), static_cast<float>(surfaceW), ps);
        else
            setLevel(i + 1, u[i], v[i], t[i], static_cast<float>(t[i] * levelThetaFactor_[static_cast<size_t>(i)]), z[i], w[i],
                     static_cast<float>(m.pressure[i]));
    }
}

void MetField::computeBoundaryLayer(int row, int column)
{
    TrajModel& m = *model;
    if (hasVariable(m.fieldName(kPBLH))) {
        float value = 0;
        readColumn(m.fieldName(kPBLH), row, column, &value, 1);
        boundaryLayer.at(0, row, column) = value;
        return;
    }
    const int L = fieldLevelCount(m);
    float result = kDefaultBoundaryLayer_m;
    const double target = theta.at(0, row, column) + kBoundaryLayerThetaExcess_K;
    int k = 0;
    for (int i = L - 2; i >= 0; --i)
        if (theta.at(i, row, column) <= target) {
            k = i;
            break;
        }
    const double zk = height.at(k, row, column), zk1 = height.at(k + 1, row, column);
    if (!(zk == 0 && zk1 == 0)) {
        const double h = intero1D(theta.at(k, row, column), theta.at(k + 1, row, column), target, zk, zk1);
        const double aboveGround = h - height.at(0, row, column);
        if (aboveGround > kDefaultBoundaryLayer_m) result = static_cast<float>(aboveGround);
    }
    boundaryLayer.at(0, row, column) = result;
}
