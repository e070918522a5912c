// The checked end of every write of the site model's files: a data line is
// refused before it is written when one of its values is no finite number,
// and a stream that failed to take what was written (a full disk) fails the
// run with "Failed to write " and the path.
#ifndef ECFX_OUTPUT_LINES_H
#define ECFX_OUTPUT_LINES_H

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace ecfx {

class Site;
struct ForcingRecord;

// The record means of per-sub-step sums (each sum divided by n, then set to 0).
std::vector<double> recordMeans(std::initializer_list<double*> sums, int n);

// Writes "day, hour, minute" and ", value" for each value, ends the line and
// flushes. False with the error text set when a value is not finite (the
// line is then not written; the file and its column are named) or when the
// stream failed.
bool writeDataLine(Site& site, std::ofstream& out, const std::string& path, const ForcingRecord& r,
                   const std::vector<double>& values);

// Flushes a stream and checks that everything written reached the file:
// false with "Failed to write " + path otherwise.
bool checkWritten(Site& site, std::ofstream& out, const std::string& path);

// Closes a rewritten parameter file, checking that all of it was written.
bool finishParameterFile(Site& site, std::ofstream& out, const std::string& path);

}  // namespace ecfx

#endif
