#pragma once
// FloatToStrF, the formatted float conversion of the Options dialog's time
// and frequency formats, with the user's decimal separator (Numbers.h). Precision is the number of
// significant digits (1 to 15; 0 counts as 1, more than 15 as 15).
#include <string>

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };

// ffGeneral: the shorter of fixed and scientific notation with `precision`
//   significant digits, trailing zeros dropped ("1234.5", "1.5E-7"); fixed
//   while the integer part has at most `precision` digits and the magnitude
//   is at least 0.0001; `digits` (0 to 4) is the least number of exponent
//   digits.
// ffExponent: "d.ddd" with `precision` digits, "E", the exponent's sign and
//   at least `digits` (0 to 4) exponent digits ("1.235E+03").
// ffFixed: `digits` decimals (0 to 18) after the value was rounded to
//   `precision` significant digits ("123.50"); scientific as in ffGeneral
//   when the integer part has more than `precision` digits.
// ffNumber: ffFixed with thousands separators: "," when the decimal
//   separator is ".", otherwise ".".
// Infinities are "INF" and "-INF", not-a-number is "NAN".
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
