// Pieces of the models' parameter and data checks: the first row of a data
// block that holds NaN or inf, and the ranges of the shared settings.
#ifndef KV_LEARN_MODEL_CHECKS_H
#define KV_LEARN_MODEL_CHECKS_H

#include <cstdint>
#include <string>

namespace kvlearn {

// Index of the first of `rows` rows (`stride` doubles apart, `width` read
// from each) that holds a value that is not finite, or -1 when all are.
int64_t firstNonFiniteRow(const double* data, uint64_t rows, uint64_t stride, uint64_t width);

// "<subject> NaN or inf at row <r>" ("data contains ...") for the first
// such row of the block, or an empty text when every value is finite.
std::string nonFiniteMessage(const char* subject, const double* data, uint64_t rows, uint64_t stride,
                             uint64_t width);

// "<name> must be > 0" unless value is a finite number above 0.
std::string positiveMessage(const char* name, double value);

// The relative CG tolerance must lie strictly between 0 and 1: at 1 or more
// the solve stops before its first step, at 0 or less it never stops.
std::string toleranceMessage(double tolerance);

}  // namespace kvlearn

#endif
