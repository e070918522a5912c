// Linear interpolation between two points, refusing extrapolation.
#pragma once

// y at x on the line through (x1, y1) and (x2, y2); the mean of y1 and y2 when
// x1 and x2 coincide. x outside [x1, x2] (beyond a small tolerance) throws
// "Error in intero1D!".
double intero1D(double x1, double x2, double x, double y1, double y2);
