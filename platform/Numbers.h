#pragma once
// The number conversions of the program's texts: the strict integer and
// float conversions with their messages, the general float format with 15
// significant digits and the leading-number rule of ToNumber.
//
// Texts shown to the user in the variables list and the signal window use
// the user's decimal separator; output of the "%g" kind always uses ".".
// Nothing here reads or changes the C library's locale. Any thread may call
// the conversions; the separator is set before any run starts and only read
// while runs go on.
#include <string>
#include <string_view>

// The user's decimal separator: "." until set. The programs set it once at
// start-up from UserLocaleDecimalSeparator(); tests set it directly.
char DecimalSeparator();
void SetDecimalSeparator(char separator);
// The decimal separator of the environment's LC_NUMERIC locale (LC_ALL,
// LC_NUMERIC, LANG), "." when there is none.
char UserLocaleDecimalSeparator();

// General format with 15 significant digits and the user's separator:
// fixed notation for magnitudes from 0.0001 to below 1E15, otherwise 'E'
// notation ("1E20", "-1.5E-7"); trailing zeros dropped; zero is "0".
std::string FloatToStr(double value);
// The same; `exact` tells whether the text reads back as exactly `value`.
std::string FloatToStr(double value, bool& exact);

// The C conversion "%g" with "." as decimal point; infinities are "+INF" and
// "-INF", not-a-number is "+NAN" or "-NAN".
std::string FormatG(double value);

// "%.17g" with "." as decimal point: the exact value, for files and listings.
std::string FormatG17(double value);

// Strict, locale-aware text to float: blanks around, optional sign, digits
// with the user's decimal separator, optional exponent. False when the text
// is not such a number or lies beyond the double range.
bool TextToFloat(std::string_view text, double& value);

// The C library's atof and atoi rules: leading white space, the longest valid
// number at the start ("." as decimal point), 0 when there is none.
double CAtof(std::string_view text);
int CAtoi(std::string_view text);

// Strict conversions; they throw PlatformError with the texts
// "'%s' is not a valid integer value" and "'%s' is not a valid floating point value".
int StrToInt(std::string_view text);
double StrToFloat(std::string_view text);
