#include "Intero.h"

#include <cmath>
#include <cstdio>

#include "ThrowError.h"

double intero1D(double x1, double x2, double x, double y1, double y2)
{
    const double span = std::fabs(x2 - x1);
    if (span < 1e-9) return (y1 + y2) / 2.0;
    const double fromFirst = std::fabs(x1 - x) / span;
    const double fromSecond = std::fabs(x2 - x) / span;
    // Written as a negated test so that a NaN coordinate is refused too.
    if (!(fromFirst + fromSecond <= 1.00001)) {
        std::fprintf(stderr, "Error in intero1D: x1=%f, x=%f, x2=%f ", x1, x, x2);
        throwError("Error in intero1D");
    }
    return fromSecond * y1 + fromFirst * y2;
}
