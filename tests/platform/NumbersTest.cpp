/*
 * Pins down the conversions between numbers and text, both the lenient and the strict ones.
 * FloatToStr and TextToFloat follow the decimal separator set by the user, whereas FormatG keeps
 * the point. That separator is shared state, so tests that change it do so through a scope object
 * that puts the old one back. The strict integer and float conversions report bad text with an
 * exception, TextToFloat with its return value, and the C-style ones take whatever number the text
 * starts with.
 */
#include "platform/Numbers.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Restores the separator in its destructor, so a test that ends early does not change the results
// of later ones. Nested scopes unwind in reverse order.
class SeparatorScope {
public:
    // The old separator is read in the initialiser list, before the body overwrites it.
    explicit SeparatorScope(char separator) : m_cOld(DecimalSeparator()) {
        SetDecimalSeparator(separator);
    }
    ~SeparatorScope() { SetDecimalSeparator(m_cOld); }

private:
    char m_cOld;
};

struct FloatTextCase {
    double value;
    const char* text;
};

// Fifteen significant digits hide the rounding error of 0.1 + 0.2, which gives "0.3". Fixed
// notation still holds for 999999999999999, while 1e15 switches to an exponent; at the small end
// 0.0001 is fixed and 0.00001 becomes "1E-5". Negative zero loses its sign.
TEST(FloatToStr, GeneralFormatBoundaries) {
    const FloatTextCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {3.141592653589793, "3.14159265358979"},
        {2.718281828459045, "2.71828182845905"},
        {0.1 + 0.2, "0.3"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1E-5"},
        {-1.5e-7, "-1.5E-7"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {123456789012345678.0, "1.23456789012346E17"},
        {9.99999999999999999, "10"},
        {0.000099999999999999999, "0.0001"},
        {1e30, "1E30"},
        {100.0, "100"},
        {-1e-300, "-1E-300"},
        {4.9406564584124654e-324, "4.94065645841247E-324"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
}

TEST(FloatToStr, UsesTheUserSeparator) {
    SeparatorScope comma(',');
    EXPECT_EQ(FloatToStr(3.141592653589793), "3,14159265358979");
    EXPECT_EQ(FloatToStr(-1.5e-7), "-1,5E-7");
    EXPECT_EQ(FloatToStr(42.0), "42");
}

// Six significant digits: 999999 fits, 1000000 needs seven and becomes "1e+06". Unlike FloatToStr,
// the exponent has a sign and at least two digits. Infinities and NaNs are upper case and signed,
// the sign of a NaN included.
TEST(FormatG, MatchesPercentG) {
    const FloatTextCase cases[] = {
        {5.0, "5"},
        {1.0 / 3.0, "0.333333"},
        {1000000.0, "1e+06"},
        {999999.0, "999999"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1e30, "1e+30"},
        {-2.5, "-2.5"},
        {std::numeric_limits<double>::infinity(), "+INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "+NAN"},
        {-std::numeric_limits<double>::quiet_NaN(), "-NAN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatG(c.value), c.text) << c.text;
    SeparatorScope comma(',');
    EXPECT_EQ(FormatG(1.5), "1.5");
}

// Blanks around the number are accepted, other leftovers are not. Overflow (1e999) fails, but
// underflow (1e-999) succeeds with zero.
TEST(TextToFloat, StrictWithTheUserSeparator) {
    struct Case {
        char separator;
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {'.', "1.5", true, 1.5},  {'.', "  -2.5e3 ", true, -2500.0},
        {'.', "1,5", false, 0},   {',', "1,5", true, 1.5},
        {',', "1.5", false, 0},   {'.', "", false, 0},
        {'.', "abc", false, 0},   {'.', "1.5abc", false, 0},
        {'.', ".5", true, 0.5},   {'.', "7.", true, 7.0},
        {'.', "1e999", false, 0}, {'.', "1e-999", true, 0.0},
        {'.', "+3", true, 3.0},   {'.', "1e", false, 0},
    };
    for (const auto& c : cases) {
        SeparatorScope scope(c.separator);
        // No case expects -123, so a conversion that reports success without storing a value is
        // caught.
        double value = -123.0;
        EXPECT_EQ(TextToFloat(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// The longest valid number at the start counts: "1e+" has no exponent digits and gives 1, and text
// without a number gives 0. Float overflow yields infinity. For integers 4294967297 is 2^32 + 1,
// of which the low 32 bits leave 1.
TEST(CConversions, LeadingNumberRules) {
    EXPECT_EQ(CAtof("1.5abc"), 1.5);
    EXPECT_EQ(CAtof("2*3"), 2.0);
    EXPECT_EQ(CAtof("1e3"), 1000.0);
    EXPECT_EQ(CAtof("1,5"), 1.0);
    EXPECT_EQ(CAtof("abc"), 0.0);
    EXPECT_EQ(CAtof(" \t-0.25x"), -0.25);
    EXPECT_EQ(CAtof("1e+"), 1.0);
    EXPECT_TRUE(std::isinf(CAtof("1e400")));
    EXPECT_EQ(CAtoi("12abc"), 12);
    EXPECT_EQ(CAtoi("abc"), 0);
    EXPECT_EQ(CAtoi("  -7"), -7);
    EXPECT_EQ(CAtoi("4294967297"), 1);
}

TEST(StrictConversions, MessagesNameTheText) {
    EXPECT_EQ(StrToInt("42"), 42);
    // Written as a difference because 2147483648 does not fit an int, so its negation would have a
    // wider type.
    EXPECT_EQ(StrToInt("-2147483648"), -2147483647 - 1);
    // 2147483648 is one above the largest int. "12 " shows that a trailing blank is refused here,
    // though TextToFloat accepts it.
    for (const char* bad : {"abc", "", "1.5", "2147483648", "12 "}) {
        try {
            StrToInt(bad);
            ADD_FAILURE() << bad;
        } catch (const PlatformError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("'") + bad + "' is not a valid integer value");
        }
    }
    EXPECT_EQ(StrToFloat("0.5"), 0.5);
    try {
        StrToFloat("x");
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid floating point value");
    }
}

} // namespace
