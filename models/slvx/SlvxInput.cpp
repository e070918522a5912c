/*
 * Turns the forcing text into rows of doubles and words the messages about it. readSlvxRecords
 * splits a line with tokensOf, checks the count, then converts each token with readDecimal; the
 * first bad line ends the read with its message. The place and number helpers also serve the range
 * and spacing checks, so that their messages share one form.
 */
#include "SlvxInput.h"

#include <cctype>
#include <cstdio>

#include "SlvxDecimal.h"

namespace {

// Indexed by SlvxInputField, so the order must match the enum.
const char* const kFieldNames[kSlvxInputFields] = {
    "year", "day of year", "hour", "air temperature", "specific humidity", "wind speed",
    "incoming shortwave radiation", "incoming longwave radiation", "precipitation", "air pressure",
    "CO2 concentration",
};

// The tokens of a line split at white space, commas counting as blanks.
std::vector<std::string> tokensOf(const std::string& line) {
    // A run of separators counts as one, so an empty field yields no token: "1,,2" gives two, and
    // such a record fails on its count.
    std::vector<std::string> tokens;
    std::size_t pos = 0;
    const std::size_t n = line.size();
    // The cast matters: isspace is undefined for a negative char.
    auto isBlank = [](char ch) { return ch == ',' || std::isspace(static_cast<unsigned char>(ch)); };
    while (true) {
        while (pos < n && isBlank(line[pos])) ++pos;
        if (pos >= n) break;
        const std::size_t start = pos;
        while (pos < n && !isBlank(line[pos])) ++pos;
        tokens.push_back(line.substr(start, pos - start));
    }
    return tokens;
}

std::string countText(std::size_t lineNumber, std::size_t count) {
    char text[200];
    std::snprintf(text, sizeof text, "Line %zu holds %zu value%s, not the %d of a record%s", lineNumber, count,
                  count == 1 ? "" : "s", static_cast<int>(kSlvxInputFields),
                  // a decimal comma splits each number with a fraction in two
                  count > kSlvxInputFields ? " (a decimal comma?)." : ".");
    return text;
}

std::string valueText(std::size_t lineNumber, int field, const std::string& token) {
    return slvxValuePlace(lineNumber, field) + ": \"" + token + "\" is not a finite number.";
}

}  // namespace

const char* slvxInputFieldName(int field) {
    return field >= 0 && field < kSlvxInputFields ? kFieldNames[field] : "";
}

std::string slvxValuePlace(std::size_t line, int field) {
    return "Line " + std::to_string(line) + ", column " + std::to_string(field + 1) + " (" +
           slvxInputFieldName(field) + ")";
}

std::string slvxNumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string readSlvxRecords(std::istream& in, SlvxRecords& records) {
    // Clears an earlier read; after a failure the records before the bad line remain.
    records = SlvxRecords();
    std::string line;
    std::size_t lineNumber = 1;
    if (std::getline(in, line)) {  // the header line
        while (std::getline(in, line)) {
            // Counted before the blank-line test, so later messages still name the true file line.
            ++lineNumber;
            const std::vector<std::string> tokens = tokensOf(line);
            if (tokens.empty()) continue;
            if (tokens.size() != kSlvxInputFields) return countText(lineNumber, tokens.size());
            // Filled as a local row first, so a bad token adds nothing and values and lines stay
            // in step, as record() needs.
            double values[kSlvxInputFields];
            for (int field = 0; field < kSlvxInputFields; ++field)
                if (!readDecimal(tokens[field], &values[field])) return valueText(lineNumber, field, tokens[field]);
            records.values.insert(records.values.end(), values, values + kSlvxInputFields);
            records.lines.push_back(lineNumber);
        }
    }
    if (records.count() == 0) return "Input holds no records.";
    return "";
}
