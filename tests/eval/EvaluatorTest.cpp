/*
 * Runs expression texts through EvaluateText on the fixture's fresh state and compares the result,
 * or the error, with a table. Values are compared exactly except for most random draws, so a
 * change of one last bit in an expected value fails. A statement can leave traces in the state:
 * reading an unknown name creates a variable, a draw moves the random generator, and the decimal
 * separator changes how later literals are read. For this reason the order of statements within a
 * test matters, and the fixture resets all of this between tests.
 */
#include "EvalFixture.h"

#include "platform/Errors.h"

#include <cmath>
#include <string>

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kE = 2.718281828459045;

struct ValueCase {
    const char* text;
    double value;
};

TEST_F(EvalTest, PriorityParsingGivesTheRequiredShapes) {
    // Powers group from the left, so 2^3^2 is (2^3)^2 = 64, and a sign binds tighter than a power,
    // so -2^2 is (-2)^2 = 4. There is no implied multiplication: 2(3) stays 2, and 2(-1) is 2-1 =
    // 1. A run of leading minus signs negates once, which makes --1 equal -1, while in 2--3 the
    // first minus subtracts and the second negates.
    const ValueCase cases[] = {
        {"2+3*4", 14},
        {"8-2-1", 5},
        {"2^3^2", 64},
        {"2*3^2", 18},
        {"-2^2", 4},
        {"2^-1", 0.5},
        {"2*(3+4)", 14},
        {"2--3", 5},
        {"-sin(0)+1", 1},
        {"  7  ", 7},
        {"2(3)", 2},
        {"2(-1)", 1},
        {"2*(-1)", -2},
        {"2 sin(0)", 0},
        {"sin (1)", 0},
        {"--1", -1},
        {"1.5", 1.5},
        {"(((1)))", 1},
        {"1-(2-3)", 2},
        {"2^(1+1)^3", 64},
        {"+5", 5},
        {"3/2/3", 0.5},
        {"sqrt(16)+abs(-2)", 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvaluateText(m_State, c.text), c.value) << c.text;
}

TEST_F(EvalTest, MathErrorRulesReplaceResults) {
    // These results differ from IEEE arithmetic on purpose of the rules: division by zero gives
    // 1e30 whatever the dividend's sign, sqrt takes the absolute value, and a power or exp outside
    // its range gives 0 instead of an error.
    const ValueCase cases[] = {
        {"1/0", 1e30},  {"-1/0", 1e30},   {"0/0", 1e30},     {"sqrt(-4)", 2}, {"(-8)^(1/3)", 0},
        {"0^0", 0},     {"0^-1", 0},      {"2^0", 1},        {"(-2)^3", -8},  {"10^400.5", 0},
        {"2^5000", 0},  {"exp(1000)", 0}, {"exp(-1000)", 0}, {"sign(-0)", 0}, {"sign(-3)", -1},
        {"sign(2)", 1}, {"sin(2^53)", 0}, {"cos(2^60)", 0},  {"2^-2", 0.25},  {"exp(0)", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvaluateText(m_State, c.text), c.value) << c.text;
}

// Where the value is exact, or the rule's own.
TEST_F(EvalTest, FunctionsGiveTheirValues) {
    // Halves round away from zero. 0.49999999999999994 is the largest double below one half;
    // adding 0.5 in double precision would give 1, so this case rejects rounding by floor(x+0.5)
    // in doubles.
    const ValueCase cases[] = {
        {"tan(0)", 0},        {"tan(2^53)", 0},
        {"asin(1)", kHalfPi}, {"acos(-1)", 2 * kHalfPi},
        {"acos(1)", 0},       {"atan(0)", 0},
        {"sinh(0)", 0},       {"cosh(0)", 1},
        {"tanh(1000)", 1},    {"log(1)", 0},
        {"log(e)", 1},        {"log10(1000)", 3},
        {"log10(0.001)", -3}, {"floor(-2.5)", -3},
        {"ceil(-2.5)", -2},   {"round(2.5)", 3},
        {"round(-2.5)", -3},  {"round(0.49999999999999994)", 0},
        {"trunc(-2.7)", -2},  {"floor(2^60)", 0x1p60},
        {"asin(-0)", -0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvaluateText(m_State, c.text), c.value) << c.text;
}

// A name is a function only when "(" follows it at once.
TEST_F(EvalTest, VariablesMayBeNamedLikeFunctions) {
    m_State.Variables["log"].value = 2;
    m_State.Variables["round"].value = 3;
    EXPECT_EQ(EvaluateText(m_State, "log*round"), 6);
    // log(e) calls the function and gives 1, but the space makes round the variable, 3, and the
    // (9) after it adds nothing: 1+3 = 4.
    EXPECT_EQ(EvaluateText(m_State, "log(e)+round (9)"), 4);
    // Digits end a name, except those of a function's name before "(".
    EXPECT_EQ(MessageOf("log10"), "Cannot parse 10");
    EXPECT_EQ(MessageOf("log1(2)"), "Cannot parse 1");
}

// The divisor is evaluated first, and a zero ends the division there. Reading an unknown name
// creates it, so the variable table shows whether the left operand was reached.
TEST_F(EvalTest, DivisionByZeroDoesNotEvaluateTheLeftOperand) {
    EvaluateText(m_State, "unseen/0");
    EXPECT_EQ(m_State.Variables.count("unseen"), 0u);
    EvaluateText(m_State, "seen/1");
    EXPECT_EQ(m_State.Variables.count("seen"), 1u);
}

TEST_F(EvalTest, ParseAndEvaluationErrorsNameTheToken) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Unknown variables read as 0, so the last case fails in log before the missing signal on its
    // right is looked up. For acos, -1-2^-52 is the nearest double below -1, the smallest step out
    // of the domain.
    const Case cases[] = {
        {"", "Not an expression"},
        {"   ", "Not an expression"},
        {"()", "Not an expression"},
        {"2 3", "Cannot parse 3"},
        {"(2) 3", "Cannot parse 3"},
        {"x1", "Cannot parse 1"},
        {"1+2 3", "Error around '2' and '3'"},
        {"1+(2)(3)", "Error around '2' and '3'"},
        {"x(2)", "Unknown function x"},
        {"Sin(1)", "Unknown function Sin"},
        {"x_y", "Invalid variable name 'x_y'"},
        {"1 # note", "Invalid variable name '#'"},
        {"2+", "Missing operand of '+'"},
        {"2+*3", "Missing operand of '*'"},
        {"sin()", "Missing operand of 'sin'"},
        {"-", "Missing operand of '-'"},
        {"[nosig:0]", "The signal 'nosig' does not exist"},
        {"[s:[t:0]]", "Invalid variable name '[t:0'"},
        {"log(0)", "0 is outside the domain of log"},
        {"log(-0)", "-0 is outside the domain of log"},
        {"log10(-1e-300)", "-1e-300 is outside the domain of log10"},
        {"asin(1.5)", "1.5 is outside the domain of asin"},
        {"acos(-1-2^-52)", "-1.0000000000000002 is outside the domain of acos"},
        {"log(x)+[nosig:0]", "0 is outside the domain of log"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageOf(c.text), c.message) << c.text;
}

TEST_F(EvalTest, OverflowAndInvalidConversionArePlatformErrors) {
    // A product may exceed the double range while it is an intermediate, but not as a result or a
    // function's argument: floor fails on 1e600 before it can round.
    for (const char* text : {"10^400", "10^300*10^300", "exp(700)*exp(700)*exp(700)", "sinh(1000)",
                             "cosh(-1000)", "floor(10^300*10^300)", "1e400"}) {
        try {
            EvaluateText(m_State, text);
            ADD_FAILURE() << text;
        } catch (const PlatformError& e) {
            EXPECT_STREQ(e.what(), "Floating point overflow") << text;
        }
    }
    try {
        // 2^63 is one more than the largest signed 64-bit integer. No signal s was created, yet
        // the error concerns the number, so the index is converted before the signal is looked up.
        EvaluateText(m_State, "[s:2^63]");
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
}

TEST_F(EvalTest, ExtendedIntermediatesOnlyRoundWhereRequired) {
    // The dividend is not rounded: 1e600 survives as long as the quotient
    // fits, while a divisor beyond the double range is an overflow.
    EXPECT_EQ(EvaluateText(m_State, "2*(10^300*10^300/10^300)"), 2e300);
    EXPECT_THROW(EvaluateText(m_State, "1/(10^200*10^200)"), PlatformError);
}

TEST_F(EvalTest, RandomDrawsFollowTheGenerator) {
    const double expected[] = {0, 21899.0 / 32676, 26444.0 / 32676, 2765.0 / 32676,
                               25989.0 / 32676};
    for (double e : expected)
        EXPECT_DOUBLE_EQ(EvaluateText(m_State, "rnd(1)"), e);
    // rnd(0) still draws.
    m_State.RandomState = 1;
    // From state 1 the first draw is 0 and the second 21899/32676. Seeing the second value next
    // proves that rnd(0) moved the generator; otherwise the next draw would be 0 again.
    EXPECT_EQ(EvaluateText(m_State, "rnd(0)"), 0.0);
    EXPECT_DOUBLE_EQ(EvaluateText(m_State, "rnd(1)"), 21899.0 / 32676);
}

// An exponent belongs to a number only with its digits; "e" alone is the
// constant.
TEST_F(EvalTest, NumbersTakeAnExponent) {
    const ValueCase cases[] = {
        {"1e-3", 0.001},
        {"2.5E6", 2.5e6},
        {"1e+2", 100},
        {"3E0", 3},
        {".5e1", 5},
        {"2*e", 2 * kE},
        {"2e3*e", 2000 * kE},
        {"-1e-300", -1e-300},
        {"e^2", kE * kE},
        // Value after value inside parentheses, as before.
        {"(2e)", kE},
        {"(e3)", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvaluateText(m_State, c.text), c.value) << c.text;
    // Outside parentheses a second value is an error, unlike in (2e) above, where the last value
    // counts.
    for (const char* text : {"2e", "2e+", "2E-x", "1e3 4", "1e3e"})
        EXPECT_NE(MessageOf(text), "(no error)") << text;
    EXPECT_EQ(MessageOf("2e"), "Cannot parse e");
    EXPECT_EQ(MessageOf("e3"), "Cannot parse 3");
    SetDecimalSeparator(',');
    EXPECT_EQ(EvaluateText(m_State, "2,5e3"), 2500);
}

TEST_F(EvalTest, LiteralsFollowTheDecimalSeparator) {
    // With a point as separator the literal ends at the comma, and the rest is dropped without an
    // error.
    EXPECT_EQ(EvaluateText(m_State, "1,5"), 1.0);
    SetDecimalSeparator(',');
    EXPECT_EQ(EvaluateText(m_State, "1,5"), 1.5);
    // The point stays valid when the separator is a comma.
    EXPECT_EQ(EvaluateText(m_State, "1.5"), 1.5);
}

TEST_F(EvalTest, HugeStatementsNeitherCrashNorCrawl) {
    std::string sum = "1";
    for (int i = 0; i < 1000000; ++i)
        sum += "+1";
    EXPECT_EQ(EvaluateText(m_State, sum), 1000001.0);

    std::string minus(1000000, '-');
    // The count of signs is even, so negating once per sign would give +1.
    EXPECT_EQ(EvaluateText(m_State, minus + "1"), -1.0);

    std::string nested;
    // Each level adds 1 to the innermost 1: 998+1 = 999.
    for (int i = 0; i < 998; ++i)
        nested += "1+(";
    nested += "1" + std::string(998, ')');
    EXPECT_EQ(EvaluateText(m_State, nested), 999.0);

    std::string product = "2";
    for (int i = 0; i < 300000; ++i)
        product += "*1^-1";
    EXPECT_EQ(EvaluateText(m_State, product), 2.0);

    // A name of a million letters is an ordinary unknown variable and reads as 0.
    EXPECT_EQ(EvaluateText(m_State, std::string(1000000, 'a')), 0.0);
}

} // namespace
