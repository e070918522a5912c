/*
 * Reduces a record's sums to means and writes them as one output line that is checked before and
 * after writing. Values go from recordMeans through writeDataLine, which hands the stream to
 * checkWritten. Parameter files end in finishParameterFile instead, and a failure becomes the
 * site's error text with a false return.
 */
#include "OutputLines.h"

#include <cmath>

#include "Forcing.h"
#include "ParameterFile.h"
#include "Site.h"

namespace ecfx {

std::vector<double> recordMeans(std::initializer_list<double*> sums, int n) {
    std::vector<double> means;
    means.reserve(sums.size());
    for (double* s : sums) {
        // A zero sum divided by n = 0 gives NaN, which writeDataLine then refuses.
        means.push_back(*s / n);
        *s = 0;
    }
    return means;
}

bool writeDataLine(Site& site, std::ofstream& out, const std::string& path, const ForcingRecord& r,
                   const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::isfinite(values[i])) continue;
        // Columns are counted from 1 with day, hour and minute the first three.
        const std::size_t slash = path.find_last_of("/\\");
        const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        site.setError("Error: " + file + " column " + std::to_string(i + 4) + " is not a finite number at day " +
                      std::to_string(r.day) + " " + std::to_string(r.hour) + ":" + (r.minute < 10 ? "0" : "") +
                      std::to_string(r.minute) + ".");
        return false;
    }
    writeLineStart(out, r.day, r.hour, r.minute);
    for (double v : values) out << ", " << v;
    out << '\n';
    return checkWritten(site, out, path);
}

bool checkWritten(Site& site, std::ofstream& out, const std::string& path) {
    out.flush();
    if (out.good()) return true;
    site.setError("Failed to write " + path);
    return false;
}

bool finishParameterFile(Site& site, std::ofstream& out, const std::string& path) {
    // Closing writes out what is still buffered and sets the fail state if that fails, so the test
    // must follow it.
    out.close();
    if (!out.fail()) return true;
    site.setError("Failed to write " + path);
    return false;
}

}  // namespace ecfx
