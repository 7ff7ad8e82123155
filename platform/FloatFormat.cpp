/*
 * Turns a double into text by way of decimal digits, so all rounding is done on characters and not
 * in binary. FloatToStrF deals with NaN and infinities, gets the digits from ToDecimal, and picks
 * a layout: Fixed, Scientific, or General, which chooses between those two. The layout helpers
 * don't round; they read digits through Digit, which supplies the padding zeros.
 */
#include "platform/FloatFormat.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// A value rounded to some significant digits: 0.d1d2d3... x 10^exponent.
struct TDecimal {
    bool negative = false;
    std::string digits; // no leading zeros; empty for zero
    int exponent = 0;   // digits left of the decimal point
};

// Rounds `d` half away from zero so that it keeps at most `decimals` digits
// after the point.
TDecimal RoundToDecimals(TDecimal d, int decimals) {
    int keep = d.exponent + decimals;
    if (keep >= static_cast<int>(d.digits.size()))
        return d;
    // The first dropped digit would be a zero before the stored ones, so the value is below half a
    // unit: 0.06 to 0 decimals gives keep -1 and becomes zero.
    if (keep < 0) {
        d.digits.clear();
        return d;
    }
    bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        // The carry runs left through the nines. 9.96 to one decimal keeps "99", which turns to
        // "00" and gets a 1 in front with the exponent raised to 2, that is 10. With keep 0 the
        // loop is skipped, so 0.6 becomes 1.
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9')
            d.digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++d.digits[static_cast<size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// The value with 17 significant digits, which tell every double apart,
// then rounded half away from zero to `precision` significant digits.
TDecimal ToDecimal(double value, int precision) {
    TDecimal d;
    d.negative = std::signbit(value);
    value = std::fabs(value);
    if (value == 0.0)
        return d;
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 16);
    std::string text(buffer, result.ptr);
    size_t e = text.find('e');
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            d.digits += text[i];
    // The library writes d.ddd, but TDecimal has the point before the first digit, hence one more:
    // 1234.5 has e+03 and gets exponent 4.
    d.exponent = std::stoi(text.substr(e + 1)) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    // The exponents cancel inside RoundToDecimals, leaving keep equal to `precision`.
    return RoundToDecimals(d, precision - d.exponent);
}

// Positions outside the stored digits read as zero, on either side: for 0.05 (exponent -1) index
// -1 gives the zero after the point.
char Digit(const TDecimal& d, int index) {
    return index >= 0 && index < static_cast<int>(d.digits.size())
               ? d.digits[static_cast<size_t>(index)]
               : '0';
}

// A value that rounded to nothing loses its minus, so -0.004 with two decimals is "0.00".
std::string Sign(const TDecimal& d) {
    return d.negative && !d.digits.empty() ? "-" : "";
}

std::string ExponentText(int exponent, int minDigits, bool plusSign) {
    std::string text = std::to_string(std::abs(exponent));
    if (static_cast<int>(text.size()) < minDigits)
        text.insert(0, static_cast<size_t>(minDigits) - text.size(), '0');
    return "E" + std::string(exponent < 0 ? "-" : (plusSign ? "+" : "")) + text;
}

// d.ddd with `mantissaDigits` digits (trailing zeros dropped when `trim`).
std::string Scientific(const TDecimal& d, int mantissaDigits, bool trim, int expDigits,
                       bool plusSign) {
    std::string mantissa(1, Digit(d, 0));
    int count = trim ? std::max(1, static_cast<int>(d.digits.size())) : mantissaDigits;
    if (count > 1) {
        mantissa += DecimalSeparator();
        for (int i = 1; i < count; ++i)
            mantissa += Digit(d, i);
    }
    // Zero has no leading digit to scale by; without this case it would show exponent -1.
    int exponent = d.digits.empty() ? 0 : d.exponent - 1;
    return Sign(d) + mantissa + ExponentText(exponent, expDigits, plusSign);
}

std::string Fixed(const TDecimal& d, int decimals, char thousands) {
    std::string integer;
    for (int i = 0; i < std::max(d.exponent, 1); ++i)
        integer += d.exponent > 0 ? Digit(d, i) : '0';
    // Going from right to left keeps the positions still to come valid: 1234567 is split at 4,
    // then at 1.
    if (thousands != 0)
        for (int pos = static_cast<int>(integer.size()) - 3; pos > 0; pos -= 3)
            integer.insert(static_cast<size_t>(pos), 1, thousands);
    std::string text = Sign(d) + integer;
    if (decimals > 0) {
        text += DecimalSeparator();
        for (int i = 0; i < decimals; ++i)
            text += Digit(d, d.exponent + i);
    }
    return text;
}

std::string General(const TDecimal& d, int precision, int expDigits) {
    if (d.digits.empty())
        return "0";
    if (d.exponent <= precision && d.exponent > -4) {
        // Just enough decimals for the stored digits: 1234.5 needs 5 - 4 = 1, and 0.05 needs 1 + 1
        // = 2.
        int decimals = std::max(0, static_cast<int>(d.digits.size()) - d.exponent);
        return Fixed(d, decimals, 0);
    }
    return Scientific(d, precision, true, expDigits, false);
}

} // namespace

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    precision = std::clamp(precision, 1, 15);
    TDecimal d = ToDecimal(value, precision);
    switch (format) {
    case TFloatFormat::ffGeneral:
        return General(d, precision, std::clamp(digits, 0, 4));
    case TFloatFormat::ffExponent:
        return Scientific(d, precision, false, std::clamp(digits, 0, 4), true);
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber: {
        if (d.exponent > precision)
            return General(d, precision, 0);
        int decimals = std::clamp(digits, 0, 18);
        char thousands =
            format == TFloatFormat::ffNumber ? (DecimalSeparator() == '.' ? ',' : '.') : 0;
        // This second rounding starts from the already rounded digits: 2.675, stored slightly
        // lower, is 2.675 again at precision 15 and so gives 2.68 with two decimals.
        return Fixed(RoundToDecimals(d, decimals), decimals, thousands);
    }
    }
    return General(d, precision, 0);
}
