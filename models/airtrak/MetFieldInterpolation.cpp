// Interpolation of a MetField at a point: bilinear across the grid cell,
// linear between levels (kinematic runs) or onto a potential-temperature
// surface (isentropic runs).
#include <algorithm>
#include <cmath>

#include <omp.h>

#include "Intero.h"
#include "MetField.h"
#include "ThrowError.h"
#include "TrajModel.h"

namespace {
// Reported as the layer thickness in isentropic runs, where locate brackets no height levels from
// which to measure one.
constexpr double kIsentropicLayerThickness_m = 100000.0;
constexpr double kHeightTolerance_m = 10.0;
// Bounds the search in heightToTheta; when no pass comes within the tolerance, the last estimate
// is returned as it stands.
constexpr int kHeightToThetaPasses = 100;
// Nodes run round the cell: 0 is (j0, i0), 1 is (j0, i1), 2 is (j1, i1) and 3 is (j1, i0). The
// weights in locateHorizontal follow the same order, so the two must change together.
int nodeRow(const MetField::Point& p, int node) { return node < 2 ? p.j0 : p.j1; }
int nodeColumn(const MetField::Point& p, int node) { return (node == 0 || node == 3) ? p.i0 : p.i1; }
}  // namespace

// A thread beyond those prepared (a caller's own parallel region) keeps to
// the run's point, as every caller did before points were per thread.
MetField::Point& MetField::here()
{
    const size_t t = static_cast<size_t>(omp_get_thread_num());
    return points_[t < points_.size() ? t : 0];
}
const MetField::Point& MetField::here() const { return const_cast<MetField*>(this)->here(); }

void MetField::preparePoints(int threads)
{
    // Growing may move the points already there, so no reference from here() may be kept across
    // this call.
    if (points_.size() < static_cast<size_t>(threads)) points_.resize(static_cast<size_t>(threads));
}

void MetField::locateHorizontal(double lon, double lat)
{
    Point& p = here();
    double* horizontalWeight = p.horizontalWeight;
    if (!model->latIndex(lat, p.j0, p.j1, p.latStep_deg, p.distanceFromJ0, p.distanceFromJ1) ||
        !model->lonIndex(lon, p.i0, p.i1, p.lonStep_deg, p.distanceFromI0, p.distanceFromI1))
        throwError("x-y out of range");
    const double distanceFromI0 = p.distanceFromI0, distanceFromI1 = p.distanceFromI1;
    const double distanceFromJ0 = p.distanceFromJ0, distanceFromJ1 = p.distanceFromJ1;
    // Each weight multiplies the distances from the opposite sides, so the nearest node counts
    // most. At 0.25 from i0, 0.75 from i1 and 0.5 from both rows, the weights are 0.375, 0.125,
    // 0.125 and 0.375, which add up to 1.
    horizontalWeight[0] = distanceFromI1 * distanceFromJ1;  // (j0, i0)
    horizontalWeight[1] = distanceFromI0 * distanceFromJ1;  // (j0, i1)
    horizontalWeight[2] = distanceFromJ0 * distanceFromI0;  // (j1, i1)
    horizontalWeight[3] = distanceFromJ0 * distanceFromI1;  // (j1, i0)
    const double sum = horizontalWeight[0] + horizontalWeight[1] + horizontalWeight[2] + horizontalWeight[3];
    // Written as a negated test so that a sum that is not a number is refused as well.
    if (!(sum <= 1.0001)) throwError("Bad horizontal interpolation factors");
    ensureColumn(p.j0, p.i0);
    ensureColumn(p.j0, p.i1);
    ensureColumn(p.j1, p.i0);
    ensureColumn(p.j1, p.i1);
}

// Prepares this thread's point for the sampling methods below, which read the cell, weights and
// levels left here. The horizontal part comes first because the surface test, heightToTheta and
// the thickness all use its weights. The return value is the vertical coordinate to go on with: in
// an isentropic run a release height comes back as potential temperature, and a z that is not a
// release is taken as potential temperature already.
double MetField::locate(double lon, double lat, double z, bool release, bool testSurface)
{
    locateHorizontal(lon, lat);
    Point& p = here();
    if (release && testSurface && bilinear(height, 0) > z) throwError("Initial height under surface");
    if (model->isentropic) {
        if (release) z = heightToTheta(z);
        // Each column limits its own copy of z to its range, so one column's limit does not carry
        // over to the next.
        for (int node = 0; node < 4; ++node) thetaColumn(z, node);
        p.layerThickness_m = kIsentropicLayerThickness_m;
        p.thicknessUnknown = false;
        return z;
    }
    // The four columns' heights are searched one after the other; asking
    // for all of them at once lets their memory arrive together.
    for (int node = 0; node < 4; ++node) {
        const float* heights = &height.at(0, nodeRow(p, node), nodeColumn(p, node));
        for (int k = 0; k < height.levels; k += 16) __builtin_prefetch(heights + k);
        // The steps of 16 floats are 64 bytes, but a column need not start on a cache line
        // boundary, so its last level may lie on a line the loop did not touch.
        __builtin_prefetch(heights + height.levels - 1);
    }
    double thickness = 0;
    // Besides the thickness it returns, verticalIndex fills the node's level and weights, which
    // trilinear reads later. Each node has its own level because the four columns can hold
    // different heights at one index.
    for (int node = 0; node < 4; ++node)
        thickness += p.horizontalWeight[node] * verticalIndex(nodeRow(p, node), nodeColumn(p, node), z, p.lowerLevel[node],
                                                              p.lowerWeight[node], p.upperWeight[node]);
    p.layerThickness_m = thickness;
    p.thicknessUnknown = false;
    return z;
}

// Brackets z between levels k and k + 1 of one column, which must have at least two levels. With
// heights 100, 300 and 700 and z = 400, k is 1, the thickness 400, lower 0.75 and upper 0.25. A z
// beyond the column is moved to its end level.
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
    // A z outside the bracket would also fail here: 800 between 300 and 700 gives 0.25 + 1.25 =
    // 1.5.
    if (!(lower + upper <= 1.0001)) throwError("Bad vertical interpolcation factor");
    return thickness;
}

double MetField::trilinear(const ColumnGrid& a) const
{
    const Point& p = here();
    double sum = 0;
    for (int node = 0; node < 4; ++node) {
        const int row = nodeRow(p, node), column = nodeColumn(p, node), k = p.lowerLevel[node];
        sum += p.horizontalWeight[node] *
               (a.at(k, row, column) * p.lowerWeight[node] + a.at(k + 1, row, column) * p.upperWeight[node]);
    }
    return sum;
}

// Needs only locateHorizontal, which is why locate can use it for the surface test before any
// level is known.
double MetField::bilinear(const ColumnGrid& a, int level) const
{
    const Point& p = here();
    double sum = 0;
    for (int node = 0; node < 4; ++node) sum += p.horizontalWeight[node] * a.at(level, nodeRow(p, node), nodeColumn(p, node));
    return sum;
}

double MetField::onThetaSum(int quantity) const
{
    const Point& p = here();
    double sum = 0;
    for (int node = 0; node < 4; ++node) sum += p.horizontalWeight[node] * p.onTheta[quantity][node];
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
    // Needed only at k = 0, since a higher k was chosen for being at or below value. In a column
    // of 290, 300 and 320, a value of 285 becomes 290 with k = 0, and 330 becomes 320 with k = 1.
    if (k == 0) value = std::max(value, static_cast<double>(theta.at(0, row, column)));
    return k;
}

namespace {
// First index of a point's onTheta array: thetaColumn writes by these names and the accessors read
// by them.
enum OnTheta { kUOnTheta, kVOnTheta, kHeightOnTheta, kTemperatureOnTheta, kPressureOnTheta };
}

void MetField::thetaColumn(double th, int node)
{
    Point& p = here();
    const int row = nodeRow(p, node), column = nodeColumn(p, node);
    // This also limits th to the column, so the interpolation below stays between the two levels.
    const int k = thetaLevel(theta, row, column, th);
    const double a = theta.at(k, row, column), b = theta.at(k + 1, row, column);
    auto onSurface = [&](const ColumnGrid& x) {
        return static_cast<float>(intero1D(a, b, th, x.at(k, row, column), x.at(k + 1, row, column)));
    };
    p.onTheta[kUOnTheta][node] = onSurface(U);
    p.onTheta[kVOnTheta][node] = onSurface(V);
    p.onTheta[kHeightOnTheta][node] = onSurface(height);
    p.onTheta[kTemperatureOnTheta][node] = onSurface(temperatureGrid);
    p.onTheta[kPressureOnTheta][node] = onSurface(pressureGrid);
}

double MetField::thetaAtHeight(double z, int row, int column)
{
    int k;
    double lower, upper;
    const int L = height.levels;
    // verticalIndex limits only its own copy of z, while the interpolation below uses this one, so
    // it is limited here too.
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

// Finds the potential temperature whose surface lies at height z over the point. The weighted mean
// of the columns' values at z is only a first guess, because averaging theta at a height does not
// exactly undo averaging height at a theta when the columns differ.
double MetField::heightToTheta(double z)
{
    const Point& p = here();
    auto weighted = [&](auto perNode) {
        double sum = 0;
        for (int node = 0; node < 4; ++node) sum += p.horizontalWeight[node] * perNode(nodeRow(p, node), nodeColumn(p, node));
        return sum;
    };
    double th = weighted([&](int r, int c) { return thetaAtHeight(z, r, c); });
    for (int pass = 0; pass < kHeightToThetaPasses; ++pass) {
        // Tries 0.1 % either side and moves halfway towards the side whose height is nearer z.
        // From 300, lo is 299.7 and hi 300.3; if lo is nearer but still 50 m off, the next
        // estimate is 299.85.
        const double lo = 0.999 * th, hi = 1.001 * th;
        const double zLo = weighted([&](int r, int c) { return heightAtTheta(lo, r, c); });
        const double zHi = weighted([&](int r, int c) { return heightAtTheta(hi, r, c); });
        if (std::fabs(zHi - z) > std::fabs(zLo - z)) {
            // Returns lo and not th, as lo is the value whose height was tested.
            if (std::fabs(zLo - z) < kHeightTolerance_m) return lo;
            th = (lo + th) / 2.0;
        } else {
            if (std::fabs(zHi - z) < kHeightTolerance_m) return hi;
            th = (hi + th) / 2.0;
        }
    }
    return th;
}

// The choice matches the one in locate, which fills either the theta values or the level weights,
// so the run type must not change between the two.
double MetField::u() const { return model->isentropic ? onThetaSum(kUOnTheta) : trilinear(U); }
double MetField::v() const { return model->isentropic ? onThetaSum(kVOnTheta) : trilinear(V); }
// An isentropic parcel stays on its theta surface, so no vertical wind is applied.
double MetField::w() const { return model->isentropic ? 0.0 : trilinear(W); }
double MetField::temperature() const
{
    return model->isentropic ? onThetaSum(kTemperatureOnTheta) : trilinear(temperatureGrid);
}
double MetField::pressure() const { return model->isentropic ? onThetaSum(kPressureOnTheta) : trilinear(pressureGrid); }
double MetField::potentialTemperature() const { return trilinear(theta); }
double MetField::heightOnTheta() const { return onThetaSum(kHeightOnTheta); }
double MetField::boundaryLayerHeight() const { return bilinear(boundaryLayer, 0); }
double MetField::surfaceHeight() const { return bilinear(height, 0); }
double MetField::topHeight() const { return bilinear(height, height.levels - 1); }
