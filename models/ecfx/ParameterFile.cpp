/*
 * Reads and writes the text files of the model's components: keyed parameter files and
 * comma-separated output files. readParameterFile splits each line into tokens, finds the key in
 * the caller's table, passes the line through the site's query, then converts, stores and checks
 * the value. A parameter file that does not open is first written by the caller and then read back
 * like one that was there. Numbers are converted in the "C" form both ways, so that what one run
 * writes the next can read.
 */
#include "ParameterFile.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <sstream>

#include "OutputLines.h"
#include "Site.h"
#include "kvscriptfile.h"

namespace ecfx {

namespace {

// A fixed list, so the split does not change with the locale, and bytes above 127 need no care as
// they would with std::isspace.
bool isBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

// Made once, on the first call, and kept for the life of the process.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

}  // namespace

Tokens splitTokens(const std::string& text) {
    Tokens tokens;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && isBlank(text[i])) ++i;
        const std::size_t start = i;
        while (i < n && !isBlank(text[i])) ++i;
        // Trailing blanks end the text with i equal to start, so no empty token is stored: "  a b
        // " gives two tokens.
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// Reading the longest valid prefix lets a token keep its comma: "15.2," from a data line gives
// 15.2.
double toDouble(const std::string& text) { return strtod_l(text.c_str(), nullptr, cLocale()); }

bool isFiniteNumber(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    const double value = strtod_l(start, &end, cLocale());
    // The three tests refuse in turn a token with no number, one with something after it ("12x"),
    // and one such as "1e999", which converts to infinity.
    return end != start && *end == '\0' && std::isfinite(value);
}

int toInteger(const std::string& text) {
    // Read wide and held at the ends of the range: a number too large for
    // an int must not wrap round into a value that passes a check.
    const long value = strtol_l(text.c_str(), nullptr, 10, cLocale());
    return static_cast<int>(std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Six digits are kept, so 0.1234567 is written as 0.123457 and a value read back can differ
// slightly from the one in memory.
std::string formatNumber(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Every file goes through the host's check of the script's files (a folder
// fails to open; a FIFO or a pipe too where a host confines the script);
// the stream reopens exactly the file that was checked.
bool openForReading(std::ifstream& stream, const std::string& path, std::string* reason) {
    kvfile::File file(path, KV_OPEN_READ);
    if (reason) *reason = kvfile::reasonSuffix(file.message());
    if (!file) return false;
    stream.open(file.name());
    if (!stream.is_open() && reason) *reason = kvfile::reasonSuffix(std::strerror(errno));
    return stream.is_open();
}

bool openForWriting(std::ofstream& stream, const std::string& path, std::string* reason) {
    // An open file stream refuses a second open, so a stream used before is closed first.
    if (stream.is_open()) stream.close();
    stream.clear();
    stream.imbue(std::locale::classic());
    kvfile::File file(path, KV_OPEN_WRITE);
    if (reason) *reason = kvfile::reasonSuffix(file.message());
    if (!file) {
        // Leaves the stream failed, so its state agrees with the false return.
        stream.setstate(std::ios::failbit);
        return false;
    }
    stream.open(file.name(), std::ios::out | std::ios::trunc);
    if (!stream.good() && reason) *reason = kvfile::reasonSuffix(std::strerror(errno));
    return stream.good();
}

Tokens readLastLine(const std::string& path) {
    Tokens last;
    std::ifstream in;
    if (!openForReading(in, path)) return last;
    std::string line;
    while (std::getline(in, line)) {
        // An empty line is passed over like a comment, so a file that ends
        // in one still restarts from its last real line.
        if (line.empty() || line[0] == '#') continue;
        Tokens tokens = splitTokens(line);
        // A line of blanks alone has no tokens and leaves the last real line in place.
        if (!tokens.empty()) last = std::move(tokens);
    }
    return last;
}

bool startParameterFile(Site& site, std::ofstream& out, const std::string& path, const std::string& failureEnd,
                        const std::string& heading) {
    std::string reason;
    if (!openForWriting(out, path, &reason)) {
        site.setError("Failed to open " + path + reason + failureEnd);
        return false;
    }
    // Where the reader does not skip the first line, the default heading does no harm: its first
    // token, "Parameters", has to match a key to be used.
    out << heading << '\n';
    return true;
}

std::string padded(const std::string& key, std::size_t width) {
    // A key as long as the width or longer gets no blank after it, and the reader would then see
    // key and value as one token; the width must exceed the key's length.
    return key.size() >= width ? key : key + std::string(width - key.size(), ' ');
}

void writeParameterLine(std::ofstream& out, const std::string& keyField, const std::string& value,
                        const std::string& remark) {
    out << keyField << value << remark << '\n';
}

void writeParameterLine(std::ofstream& out, const std::string& keyField, double value, const std::string& remark) {
    writeParameterLine(out, keyField, formatNumber(value), remark);
}

void writeCarbonModeLine(std::ofstream& out, int dynamic) {
    writeParameterLine(out, padded("_dynamic", 10), std::to_string(dynamic),
                       "    ->carbon storage mode (0: static; 1: dynamic)");
}

bool checkLightShares(Site& site, const std::string& path, double absorptivity, double reflectivity) {
    // A sum of exactly 1 passes; 0.8 + 0.3 is refused.
    if (absorptivity + reflectivity > 1) {
        site.setError(path + ": _abs+_refl > 1.");
        return false;
    }
    return true;
}

bool isPositive(double value) { return value > 0; }
bool isNonNegative(double value) { return value >= 0; }
bool isOpenFraction(double value) { return value > 0 && value < 1; }

bool readParameterFile(Site& site, const std::string& path, const ParameterForm& form,
                       const std::vector<ParameterKey>& keys, const std::function<bool()>& writeMissing,
                       const ExtraKeyReader& extra, const std::function<bool()>& finish) {
    std::ifstream in;
    if (!openForReading(in, path)) {
        // The file just written is opened again and read below, so the current values pass the
        // same query and checks as a user's.
        if (!writeMissing()) return false;
        in.clear();
        std::string reason;
        if (!openForReading(in, path, &reason)) {
            site.setError("Failed to open " + path + reason);
            return false;
        }
    }
    std::string line;
    if (form.skipFirstLine) std::getline(in, line);
    while (std::getline(in, line)) {
        if (form.commasAsBlanks)
            for (char& ch : line)
                if (ch == ',') ch = ' ';
        const Tokens tokens = splitTokens(line);
        // A key without a value is passed over, and its variable keeps what it held.
        if (tokens.size() < 2) continue;
        const ParameterKey* match = nullptr;
        // Keys match whole and by case. A key that stands twice in the file is stored twice, so
        // the later line wins.
        for (const ParameterKey& k : keys)
            if (tokens[0] == k.key) {
                match = &k;
                break;
            }
        if (match == nullptr) {
            // Only a negative result ends the read; an unknown key (0) is ignored just like a
            // stored one (1).
            if (extra && extra(tokens) < 0) return false;
            continue;
        }
        const std::string valueText = site.queryParameter(path, tokens);
        double value = 0;
        // Each table entry must set integer or real, as the double branch writes through real
        // without a test.
        if (match->integer != nullptr) {
            *match->integer = toInteger(valueText);
            value = *match->integer;
        } else {
            // The offset is added before the check, so accept sees the stored unit: with an offset
            // of 273.15, "25" is checked as 298.15. Integer keys take no offset.
            value = toDouble(valueText) + match->offset;
            *match->real = value;
        }
        // The value is already stored here, so a refused one stays in its variable; the caller
        // must stop on false.
        if (match->accept && !match->accept(value)) {
            site.setError(path + match->message);
            return false;
        }
    }
    // Checks over several keys wait until here because the lines may come in any order.
    if (finish && !finish()) return false;
    return true;
}

bool openOutputFile(Site& site, std::ofstream& stream, const std::string& path, bool append,
                    const std::vector<std::string>& titles, const std::string& failure,
                    const std::string& failureEnd, const std::string& titlePrefix) {
    if (stream.is_open()) stream.close();
    stream.clear();
    stream.imbue(std::locale::classic());
    // Appending needs a file that can be read. A restart without one starts a new file, with its
    // titles.
    const bool keep = append && kvfile::File(path, KV_OPEN_READ).ok();
    kvfile::File file(path, keep ? KV_OPEN_APPEND : KV_OPEN_WRITE);
    std::string reason = kvfile::reasonSuffix(file.message());
    if (file) stream.open(file.name(), keep ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    if (file && !stream) reason = kvfile::reasonSuffix(std::strerror(errno));
    if (!file || !stream) {
        stream.setstate(std::ios::failbit);
        site.setError(failure + path + reason + failureEnd);
        return false;
    }
    if (!keep) {
        for (const std::string& title : titles) stream << titlePrefix << title << '\n';
        // The titles are flushed at once, so a full disk shows up here and not at the first
        // record.
        return checkWritten(site, stream, path);
    }
    return true;
}

void writeLineStart(std::ofstream& out, int day, int hour, int minute) {
    // No comma follows the minute, because writeDataLine puts one before each value. Minutes are
    // not padded: 6:05 on day 120 gives "120, 6, 5".
    out << day << ", " << hour << ", " << minute;
}


std::string printableExcerpt(const std::string& text) {
    constexpr std::size_t kLength = 80;
    std::string excerpt = text.substr(0, kLength);
    // Where char is signed, bytes above 127 are negative and fall under the first test; where it
    // is not, the second catches them. Each byte of a multi-byte character becomes its own '?'.
    for (char& ch : excerpt)
        if (ch < 0x20 || ch > 0x7e) ch = '?';
    if (text.size() > kLength) excerpt += "...";
    return excerpt;
}

}  // namespace ecfx
