// luplot's contour and isosurface builders on the benchmark fields: the
// best of three runs each, in milliseconds. The fields are those of
// fields.py, computed the same way.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "luArrays.h"
#include "luContour.h"
#include "luDrawables.h"
#include "luIsosurface.h"

namespace {
using Clock = std::chrono::steady_clock;

// The minimum drops runs slowed by first-time allocation or other load. The work is called three
// times, so it must reset whatever it counts.
template <class Work>
double bestOfThree(Work&& work) {
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

// n points evenly over -h ... h.
std::vector<double> axis(int n, double h) {
    std::vector<double> a(static_cast<size_t>(n));
    // Divides by n - 1 so that both ends are hit exactly, which needs n of at least 2: for n = 500
    // and h = 2 the step is 4 / 499.
    for (int i = 0; i < n; ++i) a[size_t(i)] = -h + 2 * h * i / (n - 1);
    return a;
}
} // namespace

int main() {
    for (int n : {500, 2000}) {
        std::vector<double> x = axis(n, 2), z(size_t(n) * n);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                z[size_t(j) * n + size_t(i)] = std::sin(3 * x[size_t(i)]) * std::cos(2 * x[size_t(j)]) +
                                               0.3 * (x[size_t(i)] * x[size_t(i)] + x[size_t(j)] * x[size_t(j)]);
        size_t points = 0;
        double ms = bestOfThree([&] {
            // Without this reset the count would add up over the three runs.
            points = 0;
            for (int k = 0; k < 10; ++k) {
                luVertex out;
                // The levels run from -0.5 to 2.2 in steps of 0.3, and the one axis serves both
                // directions.
                luContourGrid(&out, float(-0.5 + 0.3 * k), z.data(), x.data(), n, x.data(), n);
                points += out.count();
            }
        });
        std::printf("contour %d^2, 10 levels: %.1f ms (%zu segment ends)\n", n, ms, points);
    }
    for (int n : {64, 128, 256}) {
        std::vector<double> a = axis(n, 1), v(size_t(n) * n * n);
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    double px = a[size_t(i)], py = a[size_t(j)], pz = a[size_t(k)];
                    // x varies fastest, then y, then z: for n = 64, the point i = 1, j = 2, k = 3
                    // is at (3 * 64 + 2) * 64 + 1 = 12,417.
                    v[(size_t(k) * n + size_t(j)) * n + size_t(i)] =
                        std::sqrt(px * px + py * py + pz * pz) + 0.1 * std::sin(5 * px) * std::sin(5 * py) * std::sin(5 * pz);
                }
        size_t triangles = 0;
        double ms = bestOfThree([&] {
            luPolygon polygon;
            // The sine term shifts the field by at most 0.1, so the 0.7 surface is a dented sphere
            // of radius 0.6 to 0.8, closed inside the box of -1 to 1.
            luBuildIsosurface(&polygon, v.data(), a.data(), n, a.data(), n, a.data(), n, 0.7f);
            triangles = polygon.vertices->count() / 3;
        });
        std::printf("isosurface %d^3: %.1f ms (%zu triangles)\n", n, ms, triangles);
    }
}
