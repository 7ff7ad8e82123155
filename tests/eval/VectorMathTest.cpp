// The functions of expressions against long double, and against
// themselves: each within 1 ulp of the exact value over its ranges and
// edges, and the same bits for a statement's one value, for the lanes of
// !Formula and for every build of the vector math this processor runs;
// the abscissa of lanes in every build.
#include "eval/VectorMath.h"
#include "eval/ExpressionFunctions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A range of arguments, drawn uniformly, or evenly in magnitude between
// lo and hi of one sign (lo > 0) when `logarithmic`.
struct Range {
    double lo;
    double hi;
    bool logarithmic = false;
};

struct AccuracyCase {
    TFunction function;
    long double (*exact)(long double);
    std::vector<Range> ranges;
    std::vector<double> edges;
};

const std::vector<AccuracyCase>& Cases() {
    static const std::vector<AccuracyCase> cases = {
        {TFunction::Sin,
         sinl,
         {{-10, 10}, {-1e6, 1e6}, {1e-300, 9e15, true}},
         {0, -0.0, 1.5707963267948966, 3.141592653589793, 9007199254740991.0, 1e22 / 1e7}},
        {TFunction::Cos,
         cosl,
         {{-10, 10}, {-1e6, 1e6}, {1e-300, 9e15, true}},
         {0, 1.5707963267948966, 3.141592653589793, 9007199254740991.0}},
        {TFunction::Tan,
         tanl,
         {{-10, 10}, {-1e6, 1e6}, {1e-300, 9e15, true}},
         {0, 1.5707963267948966, -1.5707963267948966, 3.141592653589793}},
        {TFunction::Asin,
         asinl,
         {{-1, 1}, {1e-300, 1, true}},
         {1, -1, 0.5, 0.9999999999999999, -0.0, 1e-310}},
        {TFunction::Acos,
         acosl,
         {{-1, 1}, {1e-300, 1, true}},
         {1, -1, 0.5, 0.9999999999999999, -0.9999999999999999, 0}},
        {TFunction::Atan, atanl, {{-10, 10}, {1e-300, 1e300, true}}, {0, 1, -1, kInf, -kInf}},
        {TFunction::Sinh,
         sinhl,
         {{-20, 20}, {-710.4, 710.4}, {1e-300, 710.4, true}},
         {0, 709, 709.5, 710.47, -710.47, 1e-310}},
        {TFunction::Cosh,
         coshl,
         {{-20, 20}, {-710.4, 710.4}, {1e-300, 710.4, true}},
         {0, 709, 709.5, 710.47, -710.47}},
        {TFunction::Tanh, tanhl, {{-20, 20}, {1e-300, 30, true}}, {0, 1e-310, 19.1, -19.1, kInf}},
        {TFunction::Exp,
         expl,
         {{-708, 709.7}, {-1, 1}, {1e-300, 700, true}},
         {0, 1, -1, 709.78, -708.39, 1e-310}},
        {TFunction::Log,
         logl,
         {{0.5, 2}, {1e-308, 1e308, true}},
         {1, 2.718281828459045, 0.9999999999999999, 1.0000000000000002, 1e-310, 5e-324, 1e308}},
        {TFunction::Log10,
         log10l,
         {{0.5, 2}, {1e-308, 1e308, true}},
         {1, 10, 1000, 0.001, 1e-310, 5e-324, 1e308}},
    };
    return cases;
}

std::vector<double> Arguments(const AccuracyCase& c) {
    std::mt19937_64 random(20270103);
    std::vector<double> arguments = c.edges;
    for (const Range& range : c.ranges) {
        for (int i = 0; i < 50000; ++i) {
            if (!range.logarithmic) {
                arguments.push_back(
                    std::uniform_real_distribution<double>(range.lo, range.hi)(random));
                continue;
            }
            const double exponent = std::uniform_real_distribution<double>(
                std::log2(range.lo), std::log2(range.hi))(random);
            const double magnitude = std::exp2(exponent);
            arguments.push_back(i % 2 == 0 || range.lo * range.hi < 0 ? magnitude : -magnitude);
        }
    }
    return arguments;
}

// The error of `value` in units in the last place of the exact `exact`.
double UlpError(double value, long double exact) {
    if (value == exact)
        return 0;
    int exponent = 0;
    std::frexp(static_cast<double>(exact), &exponent);
    const double ulp = std::ldexp(1.0, std::max(exponent - 53, -1074));
    return static_cast<double>(std::fabs(static_cast<long double>(value) - exact) / ulp);
}

// The same bits, or both not a number: a result that is not a number fails
// its statement and never reaches a sample, whatever its sign.
bool Same(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

bool InDomain(const TFunctionInfo& f, double x) {
    return f.inDomain == nullptr || f.inDomain(x);
}

TEST(VectorMath, EveryFunctionIsWithinOneUlp) {
    std::printf("function  max ulp  (arguments)\n");
    for (const AccuracyCase& c : Cases()) {
        const TFunctionInfo& f = FunctionInfo(c.function);
        double worst = 0;
        double worstAt = 0;
        int checked = 0;
        for (double x : Arguments(c)) {
            if (!InDomain(f, x))
                continue;
            const long double exact = c.exact(x);
            // Where a math-error rule replaces the value, it is not the
            // function's: a result beyond the double range or below its
            // normal numbers.
            if (!(std::fabs(exact) <= std::numeric_limits<double>::max()) ||
                (c.function == TFunction::Exp && exact < std::numeric_limits<double>::min()))
                continue;
            const double error = UlpError(f.rule(x), exact);
            ++checked;
            if (error > worst) {
                worst = error;
                worstAt = x;
            }
        }
        std::printf("%-8s  %7.3f  (%d, worst at %.17g)\n", f.name, worst, checked, worstAt);
        EXPECT_LE(worst, 1.0) << f.name << " at " << worstAt;
    }
}

// Beside the ranges: what the rules make of the arguments no function
// computes as such.
std::vector<double> HostileArguments() {
    std::vector<double> values = {0,
                                  -0.0,
                                  1,
                                  -1,
                                  0.5,
                                  1.5,
                                  -1.5,
                                  1e-310,
                                  -5e-324,
                                  9007199254740992.0,
                                  -9007199254740992.0,
                                  1e300,
                                  -1e300,
                                  709.9,
                                  -745.2,
                                  710.6,
                                  kInf,
                                  -kInf,
                                  kNaN,
                                  -kNaN,
                                  1e15 + 0.5,
                                  2.5,
                                  -2.5,
                                  0.49999999999999994};
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> scale(-40, 40);
    for (int i = 0; i < 20000; ++i)
        values.push_back(std::ldexp(unit(random), scale(random)));
    return values;
}

TEST(VectorMath, LanesStatementsAndBuildsGiveTheSameBits) {
    const std::vector<double> in = HostileArguments();
    for (const TFunctionInfo& f : ExpressionFunctions()) {
        if (f.rule == nullptr)
            continue; // rnd draws
        // Counts that leave a tail in every width.
        for (const int count : {static_cast<int>(in.size()), 13, 1}) {
            std::vector<double> out(static_cast<std::size_t>(count));
            const bool finite = f.lanes(in.data(), out.data(), count);
            bool expected = true;
            for (int j = 0; j < count; ++j) {
                const auto at = static_cast<std::size_t>(j);
                expected &= std::isfinite(in[at]) && std::isfinite(out[at]);
                ASSERT_TRUE(Same(out[at], f.rule(in[at])))
                    << f.name << "(" << in[at] << "), " << count << " lanes";
            }
            EXPECT_EQ(finite, expected) << f.name << ", " << count << " lanes";
        }
    }
    for (const AccuracyCase& c : Cases()) {
        const std::vector<double> arguments = Arguments(c);
        const int count = static_cast<int>(arguments.size());
        for (int build = 0; build < VectorMathBuilds(); ++build) {
            std::vector<double> out(arguments.size());
            VectorMathOfBuild(build, c.function, arguments.data(), out.data(), count);
            for (std::size_t j = 0; j < arguments.size(); ++j)
                ASSERT_TRUE(Same(out[j], FunctionInfo(c.function).rule(arguments[j])))
                    << FunctionInfo(c.function).name << "(" << arguments[j] << "), build " << build;
        }
    }
}

// The abscissa of lanes in every build: the bits of start + k * interval
// in double arithmetic, for counts that leave a tail in every width and
// first samples up to the largest a signal has.
TEST(VectorMath, AbscissaOfEveryBuildHasTheBitsOfItsFormula) {
    struct Case {
        double start;
        double interval;
        int64_t first;
    };
    const Case cases[] = {{0.0, 1.0 / 44100, 0},  {-3.5, 1.0 / 3, 7},
                          {1e6, -0.1, 123456789}, {0.1, 1e-300, 2147483000},
                          {-0.0, 0.0, 5},         {2.5, 1.7976931348623157e308, 0}};
    for (const Case& c : cases)
        for (const int count : {515, 13, 1})
            for (int build = 0; build < VectorMathBuilds(); ++build) {
                std::vector<double> out(static_cast<std::size_t>(count));
                AbscissaOfBuild(build, c.start, c.interval, c.first, count, out.data());
                for (int j = 0; j < count; ++j) {
                    const double expected = c.start + static_cast<double>(c.first + j) * c.interval;
                    ASSERT_TRUE(Same(out[static_cast<std::size_t>(j)], expected))
                        << "start " << c.start << ", interval " << c.interval << ", sample "
                        << c.first + j << ", build " << build;
                }
            }
}

} // namespace
