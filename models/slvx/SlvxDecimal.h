// Reading a decimal real number from the start of a forcing-file token.
#ifndef SLVX_DECIMAL_H
#define SLVX_DECIMAL_H

#include <string>

// Reads a token that is one whole decimal real number (an optional sign,
// digits with an optional point, an optional exponent) the same whatever
// the process's locale. False for anything else: a token with trailing
// text ("12abc"), a missing-value marker ("NA", "nan"), hexadecimal or
// "inf", and a number beyond the range of a double, which has no finite
// value. A number below the range of a double reads as 0 of its sign.
bool readDecimal(const std::string& token, double* value);

#endif
