// The rounded lanes and chains against the extended operations they stand
// for, bit for bit, in every build this processor runs: random operands,
// which reach the ties of the double grid now and then, sums built to land
// on one, and the values that must be refused (not finite) or computed in
// extended precision (tiny products, subnormal results, huge operands).
#include "eval/RoundedLanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

double Extended(TRoundedOp op, double a, double b) {
    const long double x = a;
    const long double y = b;
    if (op == TRoundedOp::Add)
        return static_cast<double>(x + y);
    if (op == TRoundedOp::Sub)
        return static_cast<double>(x - y);
    return static_cast<double>(x * y);
}

double Direct(TRoundedOp op, double a, double b) {
    if (op == TRoundedOp::Add)
        return a + b;
    return op == TRoundedOp::Sub ? a - b : a * b;
}

// Checks every build on the pairs; returns how many pairs the direct double
// operation gets wrong (the ties the lanes must find).
int CheckBuilds(TRoundedOp op, const std::vector<double>& l, const std::vector<double>& r) {
    int ties = 0;
    for (std::size_t j = 0; j < l.size(); ++j)
        ties += std::bit_cast<uint64_t>(Direct(op, l[j], r[j])) !=
                std::bit_cast<uint64_t>(Extended(op, l[j], r[j]));
    for (int build = 0; build < RoundedLanesBuilds(); ++build) {
        std::vector<double> out(l.size());
        EXPECT_TRUE(RoundedLanesOfBuild(build, op, static_cast<int>(l.size()), l.data(), 1,
                                        r.data(), 1, out.data()));
        for (std::size_t j = 0; j < l.size(); ++j)
            EXPECT_EQ(std::bit_cast<uint64_t>(out[j]),
                      std::bit_cast<uint64_t>(Extended(op, l[j], r[j])))
                << "build " << build << ": " << l[j] << " op " << r[j];
    }
    return ties;
}

TEST(RoundedLanes, GiveTheExtendedOperationRoundedInEveryBuild) {
    std::mt19937_64 random(20261221);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> scale(-60, 60);
    std::vector<double> l(200000);
    std::vector<double> r(l.size());
    for (std::size_t j = 0; j < l.size(); ++j) {
        l[j] = std::ldexp(unit(random), scale(random));
        r[j] = std::ldexp(unit(random), j % 4 == 0 ? 0 : scale(random));
    }
    for (TRoundedOp op : {TRoundedOp::Add, TRoundedOp::Sub, TRoundedOp::Mul})
        EXPECT_GT(CheckBuilds(op, l, r), 0) << "no pair reached a tie";
    // 1 + (2^-53 + 2^-65): the extended sum is the tie 1 + 2^-53, which
    // rounds to even, 1; the double sum rounds up.
    std::vector<double> a;
    std::vector<double> b;
    for (int k = 1; k < 400; ++k) {
        a.push_back(1.0 + k * 0x1p-52);
        b.push_back((k % 2 == 0 ? 1 : -1) * (0x1p-53 + (k % 7) * 0x1p-65));
    }
    EXPECT_GT(CheckBuilds(TRoundedOp::Add, a, b), 0);
}

TEST(RoundedLanes, RefuseWhatIsNotFiniteAndComputeTheRestExactly) {
    const double inf = std::numeric_limits<double>::infinity();
    const double huge = std::numeric_limits<double>::max();
    for (TRoundedOp op : {TRoundedOp::Add, TRoundedOp::Mul}) {
        for (const auto& [a, b] :
             {std::pair{inf, 1.0}, std::pair{1.0, std::nan("")}, std::pair{huge, huge}}) {
            const std::vector<double> l(20, a);
            const std::vector<double> r(20, b);
            std::vector<double> out(20);
            for (int build = 0; build < RoundedLanesBuilds(); ++build)
                EXPECT_FALSE(
                    RoundedLanesOfBuild(build, op, 20, l.data(), 1, r.data(), 1, out.data()));
        }
    }
    // Tiny and subnormal products, huge operands whose product is finite,
    // signed zeros, and a uniform right operand (stride 0).
    const std::vector<double> l = {1e-160, 3e-170,    1e-300, 1e300,  -0.0, 0.0,
                                   5e-324, 0x1p-1022, 1e200,  1e-200, 1.5,  -2.5};
    const std::vector<double> r(l.size(), 1e-150);
    for (TRoundedOp op : {TRoundedOp::Add, TRoundedOp::Sub, TRoundedOp::Mul}) {
        CheckBuilds(op, l, r);
        std::vector<double> out(l.size());
        const double scale = 0x1p-600;
        ASSERT_TRUE(
            RoundedLanes(op, static_cast<int>(l.size()), l.data(), 1, &scale, 0, out.data()));
        for (std::size_t j = 0; j < l.size(); ++j)
            EXPECT_EQ(std::bit_cast<uint64_t>(out[j]),
                      std::bit_cast<uint64_t>(Extended(op, l[j], scale)));
    }
}

// A chain step by step in extended precision; false when a value is not
// finite.
bool ExtendedChain(const std::vector<TChainStep>& steps, double v, double& out) {
    for (const TChainStep& step : steps) {
        const long double x = v;
        const long double c = step.c;
        switch (step.op) {
        case TChainOp::Add:
            v = static_cast<double>(x + c);
            break;
        case TChainOp::Sub:
            v = static_cast<double>(x - c);
            break;
        case TChainOp::SubFrom:
            v = static_cast<double>(c - x);
            break;
        case TChainOp::Mul:
            v = static_cast<double>(x * c);
            break;
        case TChainOp::Negate:
            v = -v;
            break;
        case TChainOp::Abs:
            v = std::fabs(v);
            break;
        }
        if (!std::isfinite(v))
            return false;
    }
    out = v;
    return true;
}

// The chain in double arithmetic.
double DirectChain(const std::vector<TChainStep>& steps, double v) {
    for (const TChainStep& step : steps) {
        if (step.op == TChainOp::Add)
            v += step.c;
        else if (step.op == TChainOp::Sub)
            v -= step.c;
        else if (step.op == TChainOp::SubFrom)
            v = step.c - v;
        else if (step.op == TChainOp::Mul)
            v *= step.c;
        else
            v = step.op == TChainOp::Negate ? -v : std::fabs(v);
    }
    return v;
}

// Checks every build on the chain over `in`: the same bits as step by step,
// or refused when some lane is not finite on the way. Returns how many
// lanes the chain in double arithmetic gets wrong.
int CheckChain(const std::vector<TChainStep>& steps, const std::vector<double>& in) {
    std::vector<double> expected(in.size());
    bool finite = true;
    int ties = 0;
    for (std::size_t j = 0; j < in.size(); ++j) {
        finite = ExtendedChain(steps, in[j], expected[j]) && finite;
        ties += std::bit_cast<uint64_t>(DirectChain(steps, in[j])) !=
                std::bit_cast<uint64_t>(expected[j]);
    }
    for (int build = 0; build < RoundedLanesBuilds(); ++build) {
        std::vector<double> out(in.size());
        EXPECT_EQ(RoundedChainOfBuild(build, steps.data(), static_cast<int>(steps.size()),
                                      static_cast<int>(in.size()), in.data(), out.data()),
                  finite)
            << "build " << build;
        for (std::size_t j = 0; j < in.size() && finite; ++j)
            EXPECT_EQ(std::bit_cast<uint64_t>(out[j]), std::bit_cast<uint64_t>(expected[j]))
                << "build " << build << ", lane " << j << " of " << in[j];
    }
    return ties;
}

TEST(RoundedChain, GivesTheStepsInExtendedPrecisionInEveryBuild) {
    std::mt19937_64 random(20270103);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> scale(-40, 40);
    std::uniform_int_distribution<int> pick(0, 5);
    // Lanes not a multiple of the registers', random chains of every step
    // with operands of any scale, powers of two, 1 and 0 among them; some
    // longer than the steps one pass holds.
    std::vector<double> in(1003);
    for (double& v : in)
        v = std::ldexp(unit(random), scale(random));
    int ties = 0;
    for (int chain = 0; chain < 60; ++chain) {
        std::vector<TChainStep> steps(
            static_cast<std::size_t>(1 + chain % 5 + (chain % 11 == 0 ? 20 : 0)));
        for (TChainStep& step : steps) {
            step.op = static_cast<TChainOp>(pick(random));
            const int kind = pick(random);
            step.c = kind == 0   ? std::ldexp(1.0, scale(random))
                     : kind == 1 ? (chain % 2 == 0 ? 1.0 : 0.0)
                                 : std::ldexp(unit(random), scale(random) / 4);
        }
        ties += CheckChain(steps, in);
    }
    EXPECT_GT(ties, 0) << "no lane reached a tie";
    // Sums that land on a tie of the double grid, and products near one.
    std::vector<double> nearTies;
    for (int k = 1; k < 400; ++k)
        nearTies.push_back(1.0 + k * 0x1p-52);
    EXPECT_GT(CheckChain({{TChainOp::Add, 0x1p-53 + 0x1p-65}}, nearTies), 0);
    EXPECT_GT(CheckChain({{TChainOp::Mul, 2.0}, {TChainOp::Sub, 0x1p-52 + 0x1p-64}}, nearTies), 0);
    CheckChain({{TChainOp::Mul, 1.0 + 0x1p-52}, {TChainOp::SubFrom, 3.0}}, in);
}

TEST(RoundedChain, RefusesWhatIsNotFiniteAndComputesTinyValuesExactly) {
    const double inf = std::numeric_limits<double>::infinity();
    // Not finite at the start, on the way (an overflow made a not-a-number
    // by the next step) or at the end; a product by a power of two leaves
    // the range.
    std::vector<double> in(40, 1.5);
    CheckChain({{TChainOp::Add, inf}}, in);
    CheckChain({{TChainOp::Mul, 1e300}, {TChainOp::Mul, 1e300}, {TChainOp::Mul, 0.0}}, in);
    CheckChain({{TChainOp::Mul, 0x1p1023}, {TChainOp::Mul, 0x1p1023}}, in);
    in[37] = std::nan("");
    CheckChain({{TChainOp::Abs}}, in);
    // Tiny and subnormal values, signed zeros, huge ones whose product is
    // finite, through scalings and products.
    const std::vector<double> tiny = {1e-160,    3e-170, 1e-300, 1e300,  -0.0,   0.0,    5e-324,
                                      0x1p-1022, 1e200,  1e-200, 1.5,    -2.5,   1e-310, -0.0,
                                      0.0,       4e-320, 1e-160, 3e-170, 1e-300, 1e300};
    for (double c : {0x1p-600, 0x1p-60, 0.0, -0.0, 1e-150, 3.0})
        CheckChain({{TChainOp::Mul, c}, {TChainOp::Add, 0x1p-1074}, {TChainOp::Negate}}, tiny);
}

} // namespace
