// Synthetic hourly forcing for the tests: sinusoidal days and seasons with
// rainy spells, written as the 11 fields of an input record.
#ifndef SLVX_TEST_FORCING_H
#define SLVX_TEST_FORCING_H

#include <cstddef>
#include <string>
#include <vector>

// `hours` records starting at hour 0 of day 1 of 2001, 11 doubles each.
std::vector<double> makeSlvxForcing(std::size_t hours);

// The same records as the text of an input file (header line first).
std::string slvxForcingText(const std::vector<double>& records);

#endif
