// Interpolation of a MetField at a point: bilinear across the grid cell,
// linear between levels (kinematic runs) or onto a potential-temperature
// surface (isentropic runs).
#include <algorithm>
#include <cmath>

#include "Intero.h"
#include "MetField.h"
#include "ThrowError.h"
#include "TrajModel.h"

namespace {
constexpr double kIsentropicLayerThickness_m = 100000.0;
constexpr double kHeightTolerance_m = 10.0;
constexpr int kHeightToThetaPasses = 100;
}  // namespace

void MetField::locateHorizontal(double lon, double lat)
{
    if (!model->latIndex(lat, j0, j1, latStep_deg, distanceFromJ0, distanceFromJ1) ||
        !model->lonIndex(lon, i0, i1, lonStep_deg, distanceFromI0, distanceFromI1))
        throwError("x-y out of range");
    horizontalWeight[0] = distanceFromI1 * distanceFromJ1;  // (j0, i0)
    horizontalWeight[1] = distanceFromI0 * distanceFromJ1;  // (j0, i1)
    horizontalWeight[2] = distanceFromJ0 * distanceFromI0;  // (j1, i1)
    horizontalWeight[3] = distanceFromJ0 * distanceFromI1;  // (j1, i0)
    const double sum = horizontalWeight[0] + horizontalWeight[1] + horizontalWeight[2] + horizontalWeight[3];
    if (!(sum <= 1.0001)) throwError("Bad horizontal interpolation factors");
    ensureColumn(j0, i0);
    ensureColumn(j0, i1);
    ensureColumn(j1, i0);
    ensureColumn(j1, i1);
}

double MetField::locate(double lon, double lat, double z, bool release, bool testSurface)
{
    locateHorizontal(lon, lat);
    if (release && testSurface && bilinear(height, 0) > z) throwError("Initial height under surface");
    if (model->isentropic) {
        if (release) z = heightToTheta(z);
        for (int node = 0; node < 4; ++node) thetaColumn(z, nodeRow(node), nodeColumn(node));
        layerThickness_m = kIsentropicLayerThickness_m;
        return z;
    }
    // The four columns' heights are searched one after the other; asking
    // for all of them at once lets their memory arrive together.
    for (int node = 0; node < 4; ++node) {
        const float* heights = &height.at(0, nodeRow(node), nodeColumn(node));
        for (int k = 0; k < height.levels; k += 16) __builtin_prefetch(heights + k);
        __builtin_prefetch(heights + height.levels - 1);
    }
    double thickness = 0;
    for (int node = 0; node < 4; ++node)
        thickness += horizontalWeight[node] *
                     verticalIndex(nodeRow(node), nodeColumn(node), z, lowerLevel[node], lowerWeight[node], upperWeight[node]);
    layerThickness_m = thickness;
    return z;
}

double MetField::verticalIndex(int row, int column, double z, int& k, double& lower, double& upper)
{
    const int L = height.levels;
    z = std::max(z, static_cast<double>(height.at(0, row, column)));
    z = std::min(z, static_cast<double>(height.at(L - 1, row, column)));
    k = 0;
    for (int i = L - 2; i >= 0; --i)
        if (height.at(i, row, column) <= z) {
            k = i;
            break;
        }
    const double below = height.at(k, row, column), above = height.at(k + 1, row, column);
    const double thickness = std::fabs(above - below);
    if (thickness == 0) {
        // Two levels at one height (levels under high ground carry the
        // surface): both hold the value there, so either weight serves.
        lower = 0.5;
        upper = 0.5;
    } else {
        // A height that is not a number gives weights that are not numbers,
        // which the check below refuses.
        lower = std::fabs((above - z) / thickness);
        upper = std::fabs((z - below) / thickness);
    }
    if (!(lower + upper <= 1.0001)) throwError("Bad vertical interpolcation factor");
    return thickness;
}

double MetField::trilinear(const ColumnGrid& a) const
{
    double sum = 0;
    for (int node = 0; node < 4; ++node) {
        const int row = nodeRow(node), column = nodeColumn(node), k = lowerLevel[node];
        sum += horizontalWeight[node] * (a.at(k, row, column) * lowerWeight[node] + a.at(k + 1, row, column) * upperWeight[node]);
    }
    return sum;
}

double MetField::bilinear(const ColumnGrid& a, int level) const
{
    double sum = 0;
    for (int node = 0; node < 4; ++node) sum += horizontalWeight[node] * a.at(level, nodeRow(node), nodeColumn(node));
    return sum;
}

// Index of the level at or below theta in a column, theta limited to the column.
static int thetaLevel(const ColumnGrid& theta, int row, int column, double& value)
{
    const int L = theta.levels;
    value = std::min(value, static_cast<double>(theta.at(L - 1, row, column)));
    int k = 0;
    for (int i = L - 2; i >= 0; --i)
        if (theta.at(i, row, column) <= value) {
            k = i;
            break;
        }
    if (k == 0) value = std::max(value, static_cast<double>(theta.at(0, row, column)));
    return k;
}

void MetField::thetaColumn(double th, int row, int column)
{
    const int k = thetaLevel(theta, row, column, th);
    const double a = theta.at(k, row, column), b = theta.at(k + 1, row, column);
    auto onSurface = [&](const ColumnGrid& x) {
        return static_cast<float>(intero1D(a, b, th, x.at(k, row, column), x.at(k + 1, row, column)));
    };
    UOnTheta.at(0, row, column) = onSurface(U);
    VOnTheta.at(0, row, column) = onSurface(V);
    heightOnThetaGrid.at(0, row, column) = onSurface(height);
    temperatureOnTheta.at(0, row, column) = onSurface(temperatureGrid);
    pressureOnTheta.at(0, row, column) = onSurface(pressureGrid);
}

double MetField::thetaAtHeight(double z, int row, int column)
{
    int k;
    double lower, upper;
    const int L = height.levels;
    z = std::max(z, static_cast<double>(height.at(0, row, column)));
    z = std::min(z, static_cast<double>(height.at(L - 1, row, column)));
    verticalIndex(row, column, z, k, lower, upper);
    return intero1D(height.at(k, row, column), height.at(k + 1, row, column), z, theta.at(k, row, column),
                    theta.at(k + 1, row, column));
}

double MetField::heightAtTheta(double th, int row, int column)
{
    const int k = thetaLevel(theta, row, column, th);
    return intero1D(theta.at(k, row, column), theta.at(k + 1, row, column), th, height.at(k, row, column),
                    height.at(k + 1, row, column));
}

double MetField::heightToTheta(double z)
{
    auto weighted = [&](auto perNode) {
        double sum = 0;
        for (int node = 0; node < 4; ++node) sum += horizontalWeight[node] * perNode(nodeRow(node), nodeColumn(node));
        return sum;
    };
    double th = weighted([&](int r, int c) { return thetaAtHeight(z, r, c); });
    for (int pass = 0; pass < kHeightToThetaPasses; ++pass) {
        const double lo = 0.999 * th, hi = 1.001 * th;
        const double zLo = weighted([&](int r, int c) { return heightAtTheta(lo, r, c); });
        const double zHi = weighted([&](int r, int c) { return heightAtTheta(hi, r, c); });
        if (std::fabs(zHi - z) > std::fabs(zLo - z)) {
            if (std::fabs(zLo - z) < kHeightTolerance_m) return lo;
            th = (lo + th) / 2.0;
        } else {
            if (std::fabs(zHi - z) < kHeightTolerance_m) return hi;
            th = (hi + th) / 2.0;
        }
    }
    return th;
}

double MetField::u() const { return model->isentropic ? bilinear(UOnTheta, 0) : trilinear(U); }
double MetField::v() const { return model->isentropic ? bilinear(VOnTheta, 0) : trilinear(V); }
double MetField::w() const { return model->isentropic ? 0.0 : trilinear(W); }
double MetField::temperature() const
{
    return model->isentropic ? bilinear(temperatureOnTheta, 0) : trilinear(temperatureGrid);
}
double MetField::pressure() const { return model->isentropic ? bilinear(pressureOnTheta, 0) : trilinear(pressureGrid); }
double MetField::potentialTemperature() const { return trilinear(theta); }
double MetField::heightOnTheta() const { return bilinear(heightOnThetaGrid, 0); }
double MetField::boundaryLayerHeight() const { return bilinear(boundaryLayer, 0); }
double MetField::surfaceHeight() const { return bilinear(height, 0); }
double MetField::topHeight() const { return bilinear(height, height.levels - 1); }
