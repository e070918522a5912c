// Reading a decimal real number from the start of a forcing-file token.
#ifndef SLVX_DECIMAL_H
#define SLVX_DECIMAL_H

#include <string>

// The longest leading part of the token that forms a decimal real number
// (an optional sign, digits with an optional point, an optional exponent),
// read the same whatever the process's locale; 0 when the token does not
// start with one. Hexadecimal numbers, "inf" and "nan" are not decimal
// numbers: "0x10" reads as 0 and "nan" as 0, so that a missing-value
// marker cannot carry a NaN into the model. A number beyond the range of a
// double reads as an infinity of its sign, one below it as 0.
double leadingDecimal(const std::string& token);

#endif
