// Reading the forcing file: one record of 11 numbers per data line.
#ifndef SLVX_INPUT_H
#define SLVX_INPUT_H

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

// Fields of a record, in file order.
enum SlvxInputField {
    kYear, kDayOfYear, kHour, kAirTemperature, kSpecificHumidity, kWindSpeed,
    kShortwaveIn, kLongwaveIn, kPrecipitation, kAirPressure, kCO2,
    kSlvxInputFields
};

// What a field holds, for messages ("air temperature").
const char* slvxInputFieldName(int field);

// Where a value of the forcing file lies, for messages: "Line 21, column 5
// (specific humidity)" (line counted from 1, field from 0).
std::string slvxValuePlace(std::size_t line, int field);

// A value as the messages give it (printf's %.10g).
std::string slvxNumberText(double value);

// The records of a run, 11 doubles each in file order, with the file line
// (counted from 1, the header being line 1) that each came from.
struct SlvxRecords {
    std::vector<double> values;
    std::vector<std::size_t> lines;

    std::size_t count() const { return lines.size(); }
    const double* record(std::size_t i) const { return &values[i * kSlvxInputFields]; }
};

// Drops the first line, then reads every further line as a record: commas
// count as blanks, and the line must hold exactly 11 finite decimal numbers.
// Lines of nothing but blanks carry no data and are passed over. Returns the
// failure text naming the line (and the column of a bad value), or "Input
// holds no records." for a file without data lines; empty when every line
// was a record.
std::string readSlvxRecords(std::istream& in, SlvxRecords& records);

// Refuses the first value that no weather has (a negative humidity, more
// rain in a step of dt seconds than any storm brings, a temperature in
// degrees Celsius), naming its line, column, value and range; empty when
// every record can be used.
std::string checkSlvxRecords(const SlvxRecords& records, double dt);

// Refuses the first record that does not follow the one before by one step
// of dt seconds (a missing or a repeated hour), naming its line; the turn of
// a year follows day 365, or day 366 of a leap year. Empty when every record
// follows.
std::string checkSlvxSpacing(const SlvxRecords& records, double dt);

#endif
