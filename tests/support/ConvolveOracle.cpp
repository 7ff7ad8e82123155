/*
 * Sums each output straight from the definition in plain double arithmetic, j ascending because
 * rounding depends on the order.
 */
#include "tests/support/ConvolveOracle.h"

std::vector<double> ConvolveByDefinition(const std::vector<double>& x,
                                         const std::vector<double>& k) {
    const int n = static_cast<int>(x.size()), K = static_cast<int>(k.size()), h = K / 2;
    std::vector<double> y(x.size());
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = -h; j <= h; ++j) {
            if (i + j < 0 || i + j >= n)
                continue;
            // An even K reaches one past the kernel: K = 4, h = 2, j = -2 asks for k[4].
            const double kv = h - j < K ? k[static_cast<std::size_t>(h - j)] : 0.0;
            s += kv * x[static_cast<std::size_t>(i + j)];
        }
        y[static_cast<std::size_t>(i)] = s;
    }
    return y;
}
