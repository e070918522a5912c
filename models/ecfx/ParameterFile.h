// What every component's parameter and output files share: the token
// splitter, number reading and writing in the "C" form, the reader with
// the script's parameter query, the writer's lines, the output opener and
// the restart from the last data line.
#ifndef ECFX_PARAMETER_FILE_H
#define ECFX_PARAMETER_FILE_H

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace ecfx {

class Site;

using Tokens = std::vector<std::string>;

// White-space-separated words of a text, in order.
Tokens splitTokens(const std::string& text);

// The standard decimal conversions, the same in every locale: leading white
// space skipped, the longest valid prefix read, 0 when there is none. An
// integer beyond the range of int is held at its end.
double toDouble(const std::string& text);
int toInteger(const std::string& text);

// True when the whole of a token is one finite number ("nan", "inf", a
// number too large for a double or trailing letters are not).
bool isFiniteNumber(const std::string& text);

// The start of a text (at most 80 characters) as printable text, for an
// error message: other bytes become '?', and a cut text ends in "...".
std::string printableExcerpt(const std::string& text);

// A double in the default form of a text stream (%g, 6 significant digits).
std::string formatNumber(double value);

// Opens a file for reading; false when it does not open or names a folder
// (which opens on this system but holds no lines), with why in reason as
// kvfile::reasonSuffix gives it (": not a regular file"; nothing for a
// missing file).
bool openForReading(std::ifstream& stream, const std::string& path, std::string* reason = nullptr);

// Opens a file for writing in the "C" form, truncating it; false on
// failure, with why in reason as openForReading.
bool openForWriting(std::ofstream& stream, const std::string& path, std::string* reason = nullptr);

// The tokens of the last data line (not starting with "#", not empty) of a
// file; empty when the file does not open or holds no data line.
Tokens readLastLine(const std::string& path);

// Opens a component's parameter file for writing and writes its heading
// line. On failure the error text is "Failed to open " + path, the reason
// (kvfile::reasonSuffix) and `failureEnd`.
bool startParameterFile(Site& site, std::ofstream& out, const std::string& path, const std::string& failureEnd = "",
                        const std::string& heading = "Parameters (name, value, remark):");

// One line of a parameter file: the key field, the value, the remark.
void writeParameterLine(std::ofstream& out, const std::string& keyField, const std::string& value,
                        const std::string& remark);
void writeParameterLine(std::ofstream& out, const std::string& keyField, double value, const std::string& remark);
std::string padded(const std::string& key, std::size_t width);
// The first line of a carbon pool's file (foliage, stem, roots): whether
// its carbon changes in the run.
void writeCarbonModeLine(std::ofstream& out, int dynamic);

// A key that a component reads: where its value goes and its check.
struct ParameterKey {
    std::string key;
    int* integer = nullptr;                // read with the integer conversion
    double* real = nullptr;                // read with the double conversion
    std::function<bool(double)> accept;    // empty: no check; NaN must fail it
    std::string message;                   // after the path, e.g. ": Bad _dt value."
    double offset = 0;                     // added to the value read (C to K)
};

// The checks most keys share; NaN fails each.
bool isPositive(double value);      // above 0
bool isNonNegative(double value);   // 0 or above
bool isOpenFraction(double value);  // between 0 and 1, both excluded

// A surface absorbs and reflects no more than all the light reaching it:
// false, with the error set, when absorptivity + reflectivity is above 1.
bool checkLightShares(Site& site, const std::string& path, double absorptivity, double reflectivity);

// How a component's file is read.
struct ParameterForm {
    bool commasAsBlanks = false;
    bool skipFirstLine = false;
};

// A first token that matches no fixed key: the component's own keys (the
// foliage's day keys, the soil's layer keys). Returns 0 when the token is
// not one, 1 when stored, -1 when refused (error text set). It asks the
// site's parameter query itself once it knows the token is one of its keys.
using ExtraKeyReader = std::function<int(const Tokens& tokens)>;

// Reads a component's parameter file. When it does not open, `writeMissing`
// writes it with the current values first. Each matched line's value text
// passes through the site's parameter query. `finish` runs the checks over
// several keys at the end of the file.
bool readParameterFile(Site& site, const std::string& path, const ParameterForm& form,
                       const std::vector<ParameterKey>& keys, const std::function<bool()>& writeMissing,
                       const ExtraKeyReader& extra = nullptr, const std::function<bool()>& finish = nullptr);

// Opens a component's output file and writes its title lines ("# " + title).
// A restarting component appends to the file it restarts from, without a
// second title block. On failure the error text is `failure` + path, the
// reason (kvfile::reasonSuffix) and `failureEnd`.
bool openOutputFile(Site& site, std::ofstream& stream, const std::string& path, bool append,
                    const std::vector<std::string>& titles, const std::string& failure = "Failed to open ",
                    const std::string& failureEnd = "", const std::string& titlePrefix = "# ");

// Writes "day, hour, minute" to start a data line.
void writeLineStart(std::ofstream& out, int day, int hour, int minute);

}  // namespace ecfx

#endif
