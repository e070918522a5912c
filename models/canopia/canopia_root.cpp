#include "canopia_root.h"

#include <cmath>
#include <limits>

namespace {
constexpr int kMaxBrentIterations = 200;
}

bool brentRoot(const std::function<double(double)>& g, double lo, double hi, double tolerance, double* root) {
    double a = lo, b = hi;
    double fa = g(a), fb = g(b);
    if (!std::isfinite(fa) || !std::isfinite(fb)) return false;
    if (fa == 0) {
        *root = a;
        return true;
    }
    if (fb == 0) {
        *root = b;
        return true;
    }
    if ((fa > 0) == (fb > 0)) return false;

    // c is the point that brackets the root with b; b is the best estimate.
    double c = a, fc = fa;
    double d = b - a, e = d;
    const double eps = std::numeric_limits<double>::epsilon();
    for (int i = 0; i < kMaxBrentIterations; ++i) {
        if ((fb > 0) == (fc > 0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b; b = c; c = a;
            fa = fb; fb = fc; fc = fa;
        }
        const double tol = 2 * eps * std::fabs(b) + 0.5 * tolerance;
        const double m = 0.5 * (c - b);
        if (std::fabs(m) <= tol || fb == 0) {
            *root = b;
            return true;
        }
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
            // interpolation: secant when only two points are distinct, else inverse quadratic
            double p, q;
            const double s = fb / fa;
            if (a == c) {
                p = 2 * m * s;
                q = 1 - s;
            } else {
                const double qa = fa / fc, r = fb / fc;
                p = s * (2 * m * qa * (qa - r) - (b - a) * (r - 1));
                q = (qa - 1) * (r - 1) * (s - 1);
            }
            if (p > 0) q = -q; else p = -p;
            const double previousStep = e;
            e = d;
            // accept the interpolation only inside the bracket and when it
            // shrinks faster than the step before last; else bisect
            if (2 * p < 3 * m * q - std::fabs(tol * q) && p < std::fabs(0.5 * previousStep * q)) {
                d = p / q;
            } else {
                d = m;  // bisection
                e = m;
            }
        } else {
            d = m;
            e = m;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol ? d : (m > 0 ? tol : -tol);
        fb = g(b);
        if (!std::isfinite(fb)) return false;
    }
    return false;
}
