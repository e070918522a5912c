#include "SlvxDecimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Whether a decimal number (digits, optional point, optional exponent) that
// does not fit a double is too large rather than too small: the decimal
// exponent of its first non-zero digit is then positive.
bool exceedsDoubleRange(const char* begin, const char* end) {
    long integerDigits = 0, digitIndex = 0, firstNonZero = -1;
    bool afterPoint = false;
    const char* p = begin;
    for (; p < end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        if (!afterPoint) ++integerDigits;
        if (*p != '0' && firstNonZero < 0) firstNonZero = digitIndex;
        ++digitIndex;
    }
    long exponent = 0;
    bool negativeExponent = false;
    if (p < end) {
        ++p;  // 'e' or 'E'
        if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
        for (; p < end && isDigit(*p); ++p) exponent = std::min(exponent * 10 + (*p - '0'), 100000000L);
    }
    if (negativeExponent) exponent = -exponent;
    return integerDigits - 1 - firstNonZero + exponent > 0;
}

}  // namespace

bool readDecimal(const std::string& token, double* value) {
    const char* p = token.data();
    const char* const end = p + token.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // a number starts with a digit, or with a point followed by a digit
    const bool startsNumber = p < end && (isDigit(*p) || (*p == '.' && p + 1 < end && isDigit(p[1])));
    if (!startsNumber) return false;

    double magnitude = 0;
    const std::from_chars_result read = std::from_chars(p, end, magnitude, std::chars_format::general);
    if (read.ptr != end) return false;
    if (read.ec == std::errc::result_out_of_range) {
        if (exceedsDoubleRange(p, read.ptr)) return false;
        magnitude = 0;
    }
    *value = negative ? -magnitude : magnitude;
    return true;
}
