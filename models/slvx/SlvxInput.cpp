#include "SlvxInput.h"

#include <cctype>
#include <string>

#include "SlvxDecimal.h"

namespace {

// Splits a line at white space and commas; false unless it holds exactly
// the fields of one record.
bool parseRecordLine(std::string& line, double (&values)[kSlvxInputFields]) {
    for (char& ch : line)
        if (ch == ',') ch = ' ';
    std::size_t count = 0;
    std::size_t pos = 0;
    const std::size_t n = line.size();
    while (true) {
        while (pos < n && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
        if (pos >= n) break;
        const std::size_t start = pos;
        while (pos < n && !std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
        if (count == kSlvxInputFields) return false;  // too many tokens
        values[count++] = leadingDecimal(line.substr(start, pos - start));  // 0 when not a number
    }
    return count == kSlvxInputFields;
}

}  // namespace

std::vector<double> readSlvxRecords(std::istream& in) {
    std::vector<double> records;
    std::string line;
    if (!std::getline(in, line)) return records;  // the header line
    double values[kSlvxInputFields];
    while (std::getline(in, line)) {
        if (parseRecordLine(line, values))
            records.insert(records.end(), values, values + kSlvxInputFields);
    }
    return records;
}
