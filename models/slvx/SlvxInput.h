// Reading the forcing file: one record of 11 numbers per accepted line.
#ifndef SLVX_INPUT_H
#define SLVX_INPUT_H

#include <istream>
#include <vector>

// Fields of a record, in file order.
enum SlvxInputField {
    kYear, kDayOfYear, kHour, kAirTemperature, kSpecificHumidity, kWindSpeed,
    kShortwaveIn, kLongwaveIn, kPrecipitation, kAirPressure, kCO2,
    kSlvxInputFields
};

// Drops the first line, then appends every line that splits (commas count as
// blanks) into exactly 11 tokens; other lines are skipped. A token converts
// to its longest leading decimal number, or 0 when it has none.
std::vector<double> readSlvxRecords(std::istream& in);

#endif
