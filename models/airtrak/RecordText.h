// The text of a parcel's records: integers and fixed-point numbers appended
// to a string, the same characters as printf's "%d" and "%1.Nf" in the C
// locale, without stdio's formatting machinery (a record has 14 numbers and
// a run writes one per parcel and hour).
#pragma once

#include <string>

void appendInteger(std::string& text, int value);
// value with the given number of decimals, as "%1.<decimals>f" prints it.
void appendFixed(std::string& text, double value, int decimals);
