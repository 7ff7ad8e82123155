// The rounded lanes against the extended operations they stand for, bit for
// bit, in every build this processor runs: random operands, which reach
// the ties of the double grid now and then, sums built to land on one, and
// the values that must be refused (not finite) or computed in extended
// precision (tiny products, subnormal results, huge operands).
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

} // namespace
