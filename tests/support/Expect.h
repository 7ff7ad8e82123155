#pragma once
// Comparisons of sample vectors for the tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Element-wise comparison within an absolute tolerance; `what` names the
// comparison in a failure.
inline void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected,
                       double tolerance, const std::string& what = "") {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " at sample " << i;
}
