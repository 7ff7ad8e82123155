/*
 * Reads and writes numbers in two steps each. Reading scans a text into a canonical form with "."
 * as the point, whichever separator was accepted, and from_chars converts that; the strict reader
 * demands that the scan ends where the text does, the lenient one takes what it got. Writing lets
 * to_chars produce scientific digits, and FloatToStr takes these apart and lays them out anew in
 * fixed or E notation. The integer readers loop over the digits themselves. The separator is a
 * plain global without a lock, used by the strict float reader and FloatToStr.
 */
#include "platform/Numbers.h"

#include "platform/Errors.h"
#include "platform/Text.h"

#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <langinfo.h>
#include <locale.h>

namespace {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
char g_separator = '.';

// Converts a number text in the canonical form (sign, digits, ".", digits,
// exponent) that the callers have already validated. Out-of-range texts give
// +-infinity on overflow and 0 on underflow; `overflow` tells which.
// Long: one pass over the number text.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
double ConvertCanonical(const std::string& canonical, bool& overflow) {
    overflow = false;
    double value = 0.0;
    const char* first = canonical.data();
    const char* last = first + canonical.size();
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Decide by the decimal magnitude: the position of the first non-zero
        // digit relative to the point, plus the exponent.
        bool negative = canonical[0] == '-';
        // Only the sign of magnitude plus exponent matters, because out-of-range values lie
        // hundreds of powers of ten away from 1. For 0.001e400 the magnitude is -3 and the sum
        // 397, an overflow.
        long magnitude = 0;
        bool seenPoint = false;
        bool seenDigit = false;
        size_t i = negative ? 1 : 0;
        for (; i < canonical.size() && canonical[i] != 'e'; ++i) {
            char c = canonical[i];
            if (c == '.') {
                seenPoint = true;
            } else if (!seenDigit && c == '0') {
                if (seenPoint)
                    --magnitude;
            } else {
                if (!seenDigit && seenPoint)
                    --magnitude;
                if (!seenPoint)
                    ++magnitude;
                seenDigit = true;
            }
        }
        long exponent = 0;
        if (i < canonical.size()) {
            // from_chars takes a "-" but no "+", so a plus is stepped over. Reading canonical[i +
            // 1] is within the text because ScanNumber writes an "e" only with a digit behind it.
            auto [p2, e2] = std::from_chars(canonical.data() + i + 1 + (canonical[i + 1] == '+'),
                                            last, exponent);
            // from_chars leaves the exponent at 0 when it does not fit a long, which would hide
            // its direction; a large number with the right sign takes its place.
            if (e2 == std::errc::result_out_of_range)
                exponent = canonical[i + 1] == '-' ? -100000 : 100000;
            (void)p2;
        }
        if (magnitude + exponent > 0) {
            overflow = true;
            return negative ? -HUGE_VAL : HUGE_VAL;
        }
        // Underflow is no failure: `overflow` stays false, so TextToFloat accepts 1e-400 as 0,
        // with the sign kept.
        return negative ? -0.0 : 0.0;
    }
    (void)ptr;
    return value;
}

// Scans a number at text[pos]: optional sign, digits, the separator and
// digits, optional exponent. Appends its canonical form to `canonical` and
// returns the position after it, or npos when no digit was found.
size_t ScanNumber(std::string_view text, size_t pos, char separator, std::string& canonical) {
    size_t i = pos;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        // A plus is left out of the canonical form because from_chars would refuse it.
        if (text[i] == '-')
            canonical += '-';
        ++i;
    }
    bool digits = false;
    while (i < text.size() && IsDigit(text[i])) {
        canonical += text[i++];
        digits = true;
    }
    if (i < text.size() && text[i] == separator) {
        size_t afterPoint = i + 1;
        std::string fraction;
        while (afterPoint < text.size() && IsDigit(text[afterPoint]))
            fraction += text[afterPoint++];
        // "5." and ".5" both count as numbers, but a separator with no digit on either side is not
        // consumed.
        if (digits || !fraction.empty()) {
            canonical += '.';
            canonical += fraction;
            digits = true;
            i = afterPoint;
        }
    }
    if (!digits)
        return std::string_view::npos;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        size_t firstDigit = j;
        while (j < text.size() && IsDigit(text[j]))
            exponent += text[j++];
        // An exponent without digits is left unread: "2e+" stops after the 2, so CAtof gives 2
        // while TextToFloat refuses the text.
        if (j > firstDigit) {
            canonical += exponent;
            i = j;
        }
    }
    return i;
}

// Writes `digits` (no leading or trailing zeros) of a value 0.d1d2... x 10^E.
std::string GeneralText(bool negative, std::string_view digits, int decimalExponent,
                        char separator) {
    // Nothing checks the bounds in `put`. FloatToStr passes at most 15 digits, so sign, zeros,
    // separator and exponent fit with room to spare.
    char out[48];
    size_t n = 0;
    auto put = [&](char c) { out[n++] = c; };
    auto putDigits = [&](std::string_view d) {
        for (char c : d)
            put(c);
    };
    if (negative)
        put('-');
    // With the point in front of the first digit, 0.0001 has exponent -3 and 1E15 has 16, so these
    // bounds are the edges of fixed notation. Digits "12345" with exponent 4 give 1234.5.
    if (decimalExponent >= -3 && decimalExponent <= 15) {
        if (decimalExponent <= 0) {
            put('0');
            put(separator);
            for (int i = decimalExponent; i < 0; ++i)
                put('0');
            putDigits(digits);
        } else {
            size_t whole = static_cast<size_t>(decimalExponent);
            // The digits end before the point, so zeros fill up the whole part: "12" with exponent
            // 4 becomes 1200.
            if (digits.size() <= whole) {
                putDigits(digits);
                for (size_t i = digits.size(); i < whole; ++i)
                    put('0');
            } else {
                putDigits(digits.substr(0, whole));
                put(separator);
                putDigits(digits.substr(whole));
            }
        }
        return std::string(out, n);
    }
    put(digits[0]);
    if (digits.size() > 1) {
        put(separator);
        putDigits(digits.substr(1));
    }
    put('E');
    // E notation has one digit before the point, which moves it by one place: 1E20 arrives here
    // with decimalExponent 21.
    int exponent = decimalExponent - 1;
    if (exponent < 0)
        put('-');
    auto end = std::to_chars(out + n, out + sizeof out, std::abs(exponent)).ptr;
    return std::string(out, static_cast<size_t>(end - out));
}

} // namespace

char DecimalSeparator() {
    return g_separator;
}

void SetDecimalSeparator(char separator) {
    g_separator = separator;
}

// Builds a separate locale object from the environment, so the process's own locale stays as it
// is. A radix text that is empty or longer than one byte cannot be held in a char and falls back
// to ".".
char UserLocaleDecimalSeparator() {
    locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    // The radix text belongs to the locale object, so its character is copied out before
    // freelocale.
    char separator = (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') ? radix[0] : '.';
    freelocale(locale);
    return separator;
}

std::string FloatToStr(double value) {
    bool exact = false;
    return FloatToStr(value, exact);
}

// `exact` is false for infinities and not-a-number, and is taken back below when the digits had to
// be rounded.
std::string FloatToStr(double value, bool& exact) {
    exact = false;
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    exact = true;
    if (value == 0.0)
        return "0";
    // For a normal number the shortest text that reads back as the value is
    // its 15-digit rounding whenever it has at most 15 digits (15-digit steps
    // are wider than the number's precision); otherwise round to 15 digits.
    char buffer[40];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    size_t significant = 0;
    // Stops at the "e" so that the exponent's digits are not counted.
    for (const char* p = buffer; p < result.ptr && *p != 'e'; ++p)
        significant += IsDigit(*p) ? 1 : 0;
    // 0.1 + 0.2 needs 17 digits, so it is rounded to 3.00000000000000e-01 and ends up as 0.3, not
    // exact. Numbers below DBL_MIN have fewer bits of precision, so a short text says nothing
    // about their 15 digits and they are always rounded.
    if (significant > 15 || std::fabs(value) < DBL_MIN) {
        exact = false;
        result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    }
    std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    bool negative = text[0] == '-';
    if (negative)
        text.remove_prefix(1);
    size_t e = text.find('e');
    char digitBuffer[24];
    size_t count = 0;
    for (char c : text.substr(0, e))
        if (IsDigit(c))
            digitBuffer[count++] = c;
    // Rounding to 15 digits leaves padding zeros; one digit must remain because GeneralText reads
    // digits[0].
    while (count > 1 && digitBuffer[count - 1] == '0')
        --count;
    std::string_view digits(digitBuffer, count);
    int exponent = 0;
    std::string_view expText = text.substr(e + 1);
    if (!expText.empty() && expText[0] == '+')
        expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    // The text has the form d.ddd, GeneralText expects 0.dddd, hence the exponent plus one.
    return GeneralText(negative, digits, exponent + 1, g_separator);
}

// Six significant digits as in "%g": 1234567 gives 1.23457e+06.
std::string FormatG(double value) {
    if (std::isnan(value))
        return std::signbit(value) ? "-NAN" : "+NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "+INF";
    char buffer[40];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

// Seventeen digits identify every double, at the price of longer texts: 0.1 becomes
// 0.10000000000000001.
std::string FormatG17(double value) {
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[40];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

// `value` is written only on success. Only blanks are trimmed, so a tab makes the text invalid.
bool TextToFloat(std::string_view text, double& value) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    std::string canonical;
    size_t stop = ScanNumber(text.substr(0, end), begin, g_separator, canonical);
    // Also catches npos, which an empty or blank text yields.
    if (stop != end)
        return false;
    bool overflow = false;
    double converted = ConvertCanonical(canonical, overflow);
    if (overflow)
        return false;
    value = converted;
    return true;
}

// Ignores the overflow flag, so a number that is too large comes back as an infinity. The point is
// fixed, so "1,5" gives 1 whatever separator the user has.
double CAtof(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size() && IsCSpace(text[begin]))
        ++begin;
    std::string canonical;
    if (ScanNumber(text, begin, '.', canonical) == std::string_view::npos)
        return 0.0;
    bool overflow = false;
    return ConvertCanonical(canonical, overflow);
}

int CAtoi(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // No overflow check: the value wraps like a 32-bit register would.
    uint32_t value = 0;
    // Unsigned arithmetic makes the wrap well defined: "4294967297" gives 1.
    while (i < text.size() && IsDigit(text[i]))
        value = value * 10u + static_cast<uint32_t>(text[i++] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

// Skips blanks in front only; a trailing blank makes the text invalid.
int StrToInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    size_t firstDigit = i;
    // Stopping once the value exceeds 2^32 keeps the int64_t from overflowing however long the
    // text is; the range check below then refuses it.
    while (i < text.size() && IsDigit(text[i]) && value <= INT64_C(0x100000000)) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    // Negated in 64 bits before the range check, so -2147483648 is accepted.
    if (negative)
        value = -value;
    if (i == firstDigit || i != text.size() || value > INT32_MAX || value < INT32_MIN)
        throw PlatformError(Format("'%s' is not a valid integer value", std::string(text).c_str()));
    return static_cast<int>(value);
}

double StrToFloat(std::string_view text) {
    double value = 0.0;
    // A string_view need not end in a zero byte, so the message is formatted from a std::string
    // copy.
    if (!TextToFloat(text, value))
        throw PlatformError(
            Format("'%s' is not a valid floating point value", std::string(text).c_str()));
    return value;
}
