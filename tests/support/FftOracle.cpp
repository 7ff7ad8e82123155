#include "tests/support/FftOracle.h"

#include <cmath>
#include <utility>

namespace oracle {
namespace {

const double kQ = 0.707106781186548;

void ComputeTwiddles(int n, double* sinTable, double* cosTable) {
    const double alpha = 2 * M_PI / n;
    const double c1 = std::cos(alpha);
    const double s1 = -std::sqrt(1 - c1 * c1);
    double c = 1, s = 0;
    for (int k = 0; k < n; ++k) {
        cosTable[k] = c;
        sinTable[k] = s;
        const double nc = c * c1 - s * s1;
        const double ns = c * s1 + s * c1;
        c = nc;
        s = ns;
    }
}

void BitReverse(int n, double* re, double* im) {
    int j = 0;
    for (int i = 0; i < n - 1; ++i) {
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        int k = n / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
}

void ComplexFFT(int M, int n, bool inverse, double* re, double* im, const double* sinTable,
                const double* cosTable) {
    BitReverse(n, re, im);
    if (inverse)
        for (int i = 0; i < n; ++i)
            im[i] = -im[i];
    for (int s = 1; s <= M; ++s) {
        const int b = 1 << (s - 1);
        const int t = n >> s;
        for (int j = 0; j < b; ++j) {
            for (int g = 0; g < n; g += 2 * b) {
                const int top = g + j, bot = g + j + b;
                const double br = re[bot], bi = im[bot];
                double pr, pi;
                if (j == 0) {
                    pr = br;
                    pi = bi;
                } else if (s >= 2 && j == b / 2) {
                    pr = bi;
                    pi = -br;
                } else if (s >= 3 && j == b / 4) {
                    pr = (br + bi) * kQ;
                    pi = (bi - br) * kQ;
                } else if (s >= 3 && j == 3 * b / 4) {
                    pr = (bi - br) * kQ;
                    pi = -((br + bi) * kQ);
                } else {
                    const double c = cosTable[t * j], sn = sinTable[t * j];
                    pr = br * c - bi * sn;
                    pi = br * sn + bi * c;
                }
                re[bot] = re[top] - pr;
                im[bot] = im[top] - pi;
                re[top] = re[top] + pr;
                im[top] = im[top] + pi;
            }
        }
    }
    const double c = (inverse ? -1.0 : 1.0) / std::sqrt(static_cast<double>(n));
    for (int i = 0; i < n; ++i) {
        re[i] *= std::fabs(c);
        im[i] *= c;
    }
}

void RealPostProcess(int H, const double* sinTable, const double* cosTable, double* re,
                     double* im) {
    const int N = 2 * H;
    std::vector<double> R(2 * N), I(2 * N);
    const double h = 1 / std::sqrt(2.0);
    R[0] = (re[0] + im[0]) * h;
    I[0] = 0;
    R[H] = (re[0] - im[0]) * h;
    I[H] = 0;
    for (int k = 1; k < H; ++k) {
        double e, f;
        if (k % 2 == 1) {
            const double theta = (M_PI / H) * k;
            e = std::cos(theta);
            f = -std::sin(theta);
        } else {
            e = cosTable[k / 2];
            f = sinTable[k / 2];
        }
        const double m = im[k] + im[H - k];
        const double d = re[k] - re[H - k];
        R[k] = h * (e * m + (re[k] + re[H - k]) + f * d);
        I[k] = h * (f * m + (im[k] - im[H - k]) - e * d);
    }
    for (int i = 0; i <= H; ++i) {
        re[i] = R[i];
        im[i] = I[i];
    }
}

int Exponent(int n) {
    int M = 0;
    while ((1 << M) < n)
        ++M;
    return M;
}

} // namespace

void Forward(std::vector<double>& x) {
    const int N = static_cast<int>(x.size());
    const int H = N / 2;
    std::vector<double> sinTable(N), cosTable(N);
    ComputeTwiddles(H, sinTable.data(), cosTable.data());
    std::vector<double> dr(2 * N), di(2 * N);
    double S = 0;
    for (int i = 0; i < H; ++i) {
        dr[i] = x[2 * i];
        di[i] = x[2 * i + 1];
        S += x[2 * i] - x[2 * i + 1];
    }
    ComplexFFT(Exponent(H), H, false, dr.data(), di.data(), sinTable.data(), cosTable.data());
    RealPostProcess(H, sinTable.data(), cosTable.data(), dr.data(), di.data());
    for (int i = 0; i < H; ++i) {
        x[i] = dr[i];
        x[H + i] = di[i];
    }
    x[0] *= 2;
    x[H] = S / std::sqrt(static_cast<double>(2 * H)) * 2;
}

void Inverse(std::vector<double>& y) {
    const int N = static_cast<int>(y.size());
    const int H = N / 2;
    std::vector<double> sinTable(N), cosTable(N);
    ComputeTwiddles(N, sinTable.data(), cosTable.data());
    std::vector<double> dr(2 * N), di(2 * N);
    const double e = y[H] / std::sqrt(static_cast<double>(N)) * 0.5;
    y[0] *= 0.5;
    for (int i = 0; i < H; ++i) {
        dr[i] = y[i];
        di[i] = y[H + i];
    }
    ComplexFFT(Exponent(N), N, true, dr.data(), di.data(), sinTable.data(), cosTable.data());
    for (int i = 0; i < N; ++i)
        y[i] = i % 2 == 0 ? dr[i] + e : dr[i] - e;
}

} // namespace oracle
