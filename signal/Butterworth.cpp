/*
 * Designs a filter as a chain of value steps that share no state: Transform turns the prototype's
 * poles into analog poles, zeros and gain, Bilinear maps these to the z plane, and Pair splits
 * them into sections. Between the steps a filter travels as a Zpk, and the order is fixed, since
 * Pair needs the equal counts of zeros and poles that Bilinear produces. Up to Bilinear both
 * members of a conjugate pair are present; Pair reduces each pair to one value. The small
 * arithmetic helpers fix the order of operations and so the rounding.
 */
#include "signal/Butterworth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <numbers>

#include "platform/Assert.h"

namespace {

using Complex = std::complex<double>;
using Roots = std::vector<Complex>;

// numpy's complex division (Smith's method), so that the design rounds as
// scipy's does; the library's division scales differently.
Complex Divide(Complex a, Complex b) {
    const double br = b.real(), bi = b.imag();
    // Dividing by the larger part of b keeps |rat| <= 1, so no square of b is formed that could
    // overflow. For 1 / (3 + 4i) the second form runs: rat = 0.75, scl = 1 / 6.25 = 0.16, result
    // 0.12 - 0.16i. b must not be zero.
    if (std::fabs(br) >= std::fabs(bi)) {
        const double rat = bi / br;
        const double scl = 1.0 / (br + bi * rat);
        return {(a.real() + a.imag() * rat) * scl, (a.imag() - a.real() * rat) * scl};
    }
    const double rat = br / bi;
    const double scl = 1.0 / (bi + br * rat);
    return {(a.real() * rat + a.imag()) * scl, (a.imag() * rat - a.real()) * scl};
}

Complex Multiply(Complex a, Complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// numpy.prod of shift + sign v over the values: its reduction multiplies
// with fused operations.
Complex Product(const Roots& values, double shift, double sign) {
    // A low-pass has no analog zeros, so Bilinear relies on the empty product being 1.
    if (values.empty())
        return 1.0;
    auto term = [&](const Complex& v) { return Complex(shift, 0.0) + sign * v; };
    Complex product = term(values[0]);
    for (std::size_t i = 1; i < values.size(); ++i) {
        const Complex b = term(values[i]);
        // Both parts are computed from the old product before the assignment; updating them one at
        // a time would mix old and new values.
        product = {std::fma(product.real(), b.real(), -(product.imag() * b.imag())),
                   std::fma(product.real(), b.imag(), product.imag() * b.real())};
    }
    return product;
}

// The filter k times the product of (s - z) over the product of (s - p). There are never more
// zeros than poles.
struct Zpk {
    Roots z, p;
    double k = 1.0;
};

// The analog prototype: poles on the left half of the unit circle.
Zpk Prototype(int order) {
    Zpk f;
    for (int i = 0; i < order; ++i) {
        // m runs from 1 - order to order - 1 in steps of 2. Order 3 gives -2, 0, 2, so angles
        // -pi/3, 0, pi/3 and poles -0.5 + 0.866i, -1, -0.5 - 0.866i. Only an odd order has the
        // real pole.
        const double m = -order + 1 + 2 * i;
        // numpy divides the complex 1j pi m by 2N as Smith's method does:
        // a product with the reciprocal.
        const double angle = (std::numbers::pi * m) * (1.0 / (2.0 * order));
        f.p.push_back(-std::exp(Complex(0.0, angle)));
    }
    return f;
}

// The poles and zeros p of a low-pass moved to wo -+ the band around it.
Roots ShiftToBand(const Roots& lowpass, double wo) {
    Roots band(2 * lowpass.size());
    for (std::size_t i = 0; i < lowpass.size(); ++i) {
        // Each input l, already scaled by half the bandwidth, gives the two solutions of s^2 - 2 l
        // s + wo^2 = 0, whose product is wo^2. With l = -1 and wo = 2 they are -1 +- 1.732i, both
        // of magnitude 2.
        const Complex root = std::sqrt(Multiply(lowpass[i], lowpass[i]) - wo * wo);
        band[i] = lowpass[i] + root;
        band[i + lowpass.size()] = lowpass[i] - root;
    }
    return band;
}

Zpk Transform(TFilterBand band, int order, double w1, double w2) {
    Zpk f = Prototype(order);
    // Prewarping cancels the frequency bending of Bilinear: w1 = 0.5 gives 4 tan(pi/4) = 4, and
    // Bilinear sends 4i to exactly i, a quarter turn, which is half the Nyquist frequency.
    const double warped1 = 2 * 2.0 * std::tan(std::numbers::pi * w1 / 2.0);
    const double warped2 = 2 * 2.0 * std::tan(std::numbers::pi * w2 / 2.0);
    const auto degree = static_cast<std::size_t>(order);
    switch (band) {
    case TFilterBand::LowPass:
        for (Complex& p : f.p)
            p = warped1 * p;
        // Scaling the poles multiplies the denominator at s = 0 by warped1^order; the same factor
        // here keeps the gain there at 1.
        f.k = std::pow(warped1, order);
        break;
    case TFilterBand::HighPass:
        // Must come before the loop, which overwrites the prototype poles this gain is made from.
        f.k = Divide(1.0, Product(f.p, 0.0, -1.0)).real();
        for (Complex& p : f.p)
            p = Divide(warped1, p);
        f.z.assign(degree, 0.0);
        break;
    case TFilterBand::BandPass: {
        const double bw = warped2 - warped1;
        const double wo = std::sqrt(warped1 * warped2);
        for (Complex& p : f.p)
            p = p * bw / 2.0;
        f.p = ShiftToBand(f.p, wo);
        // Only half as many zeros as poles; Bilinear supplies the others at -1, so the band-pass
        // blocks both zero frequency and Nyquist.
        f.z.assign(degree, 0.0);
        f.k = std::pow(bw, order);
        break;
    }
    case TFilterBand::BandStop: {
        const double bw = warped2 - warped1;
        const double wo = std::sqrt(warped1 * warped2);
        f.k = Divide(1.0, Product(f.p, 0.0, -1.0)).real();
        for (Complex& p : f.p)
            p = Divide(bw / 2, p);
        f.p = ShiftToBand(f.p, wo);
        // Zeros on the imaginary axis at the centre frequency make the notch. There are 2 * order
        // of them, as many as the poles, so Bilinear adds none.
        f.z.assign(degree, Complex(0.0, wo));
        f.z.insert(f.z.end(), degree, Complex(0.0, -wo));
        break;
    }
    }
    return f;
}

// The bilinear transform at the design's rate 2 (fs2 = 4).
Zpk Bilinear(const Zpk& analog) {
    constexpr double kFs2 = 4.0;
    Zpk f;
    for (const Complex& z : analog.z)
        f.z.push_back(Divide(kFs2 + z, kFs2 - z));
    for (const Complex& p : analog.p)
        f.p.push_back(Divide(kFs2 + p, kFs2 - p));
    // Zeros at infinity land on -1. The unsigned difference cannot wrap, because no band type
    // yields more zeros than poles.
    f.z.insert(f.z.end(), analog.p.size() - analog.z.size(), -1.0);
    // The roots come in conjugate pairs, so the quotient is real apart from rounding and its
    // imaginary part can be dropped.
    f.k = analog.k * Divide(Product(analog.z, kFs2, -1.0), Product(analog.p, kFs2, -1.0)).real();
    return f;
}

bool IsReal(Complex v) {
    return v.imag() == 0.0;
}

// scipy's _cplxreal: one of each conjugate pair (positive imaginary part,
// the pair's average) sorted by real part, then the real values.
Roots ConjugatesThenReals(Roots z) {
    constexpr double kTol = 100 * std::numeric_limits<double>::epsilon();
    std::stable_sort(z.begin(), z.end(), [](Complex a, Complex b) {
        if (a.real() != b.real())
            return a.real() < b.real();
        return std::fabs(a.imag()) < std::fabs(b.imag());
    });
    Roots reals, positive, negative;
    for (const Complex& v : z) {
        // The tolerance is relative, and <= rather than < lets a root at exactly 0 count as real.
        // Storing reals with imaginary part 0.0 is what makes the exact test in IsReal reliable
        // later.
        if (std::fabs(v.imag()) <= kTol * std::abs(v))
            reals.emplace_back(v.real(), 0.0);
        else
            (v.imag() > 0 ? positive : negative).push_back(v);
    }
    TONDRA_ASSERT(positive.size() == negative.size());
    // Runs of the same real part are ordered by their imaginary parts.
    for (std::size_t start = 0; start < positive.size();) {
        // Rounding can order the two halves differently when real parts nearly tie, and partners
        // are matched by index alone. Sorting each such run by |imag| in both halves lines them up
        // again.
        std::size_t stop = start + 1;
        while (stop < positive.size() && positive[stop].real() - positive[stop - 1].real() <=
                                             kTol * std::abs(positive[stop - 1]))
            ++stop;
        for (Roots* half : {&positive, &negative})
            std::stable_sort(
                half->begin() + static_cast<std::ptrdiff_t>(start),
                half->begin() + static_cast<std::ptrdiff_t>(stop),
                [](Complex a, Complex b) { return std::fabs(a.imag()) < std::fabs(b.imag()); });
        start = stop;
    }
    Roots result;
    for (std::size_t i = 0; i < positive.size(); ++i)
        result.push_back(Divide(positive[i] + std::conj(negative[i]), 2.0));
    result.insert(result.end(), reals.begin(), reals.end());
    return result;
}

enum class TWhich { Real, Conjugate, Any };

// The index of the value of `from` nearest to `to` of the kind asked for.
std::size_t Nearest(const Roots& from, Complex to, TWhich which) {
    std::size_t best = from.size();
    double distance = 0.0;
    for (std::size_t i = 0; i < from.size(); ++i) {
        // For Conjugate the middle comparison is false, so only values with a non-zero imaginary
        // part fit.
        const bool fits = which == TWhich::Any || (which == TWhich::Real) == IsReal(from[i]);
        const double d = std::abs(from[i] - to);
        if (fits && (best == from.size() || d < distance)) {
            best = i;
            distance = d;
        }
    }
    TONDRA_ASSERT(best < from.size());
    return best;
}

// The root closest to the unit circle (the first of equals).
std::size_t Worst(const Roots& p, bool realOnly) {
    std::size_t best = p.size();
    double distance = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const double d = std::fabs(1 - std::abs(p[i]));
        if ((!realOnly || IsReal(p[i])) && (best == p.size() || d < distance)) {
            best = i;
            distance = d;
        }
    }
    TONDRA_ASSERT(best < p.size());
    return best;
}

// Erasing keeps the order of the remaining roots, on which the choice among equals in Nearest and
// Worst depends.
Complex Take(Roots& roots, std::size_t index) {
    const Complex v = roots[index];
    roots.erase(roots.begin() + static_cast<std::ptrdiff_t>(index));
    return v;
}

// The coefficients 1, -(r1 + r2), r1 r2 of numpy.poly([r1, r2]).
void Poly(Complex r1, Complex r2, double& c1, double& c2) {
    // For a conjugate pair the imaginary parts cancel: 0.5 +- 0.5i gives c1 = -1 and c2 = 0.5.
    c1 = (-r2 + -r1).real();
    c2 = Multiply(-r1, -r2).real();
}

TSection Section(Complex z1, Complex z2, Complex p1, Complex p2) {
    TSection s{1.0, 0.0, 0.0, 0.0, 0.0};
    Poly(z1, z2, s.b1, s.b2);
    Poly(p1, p2, s.a1, s.a2);
    return s;
}

std::size_t CountReal(const Roots& roots) {
    return static_cast<std::size_t>(std::count_if(roots.begin(), roots.end(), IsReal));
}

// scipy's zpk2sos with pairing 'nearest' for as many zeros as poles.
std::vector<TSection> Pair(Zpk f) {
    // An odd low- or high-pass order gets a pole and a zero at 0, which cancel: order 3 becomes 4
    // poles in 2 sections.
    if (f.p.size() % 2 == 1) {
        f.p.emplace_back(0.0);
        f.z.emplace_back(0.0);
    }
    const std::size_t sections = f.p.size() / 2;
    Roots z = ConjugatesThenReals(f.z);
    Roots p = ConjugatesThenReals(f.p);
    std::vector<TSection> sos(sections);
    // Filling from the back puts the poles taken first, those nearest the unit circle, into the
    // last section.
    for (std::size_t si = sections; si-- > 0;) {
        const Complex p1 = Take(p, Worst(p, false));
        if (IsReal(p1) && CountReal(p) == 0) {
            const Complex z1 = Take(z, Nearest(z, p1, TWhich::Real));
            sos[si] = Section(z1, 0.0, p1, 0.0);
        } else if (p.size() + 1 == z.size() && !IsReal(p1) && CountReal(p) == 1 &&
                   CountReal(z) == 1) {
            const Complex z1 = Take(z, Nearest(z, p1, TWhich::Conjugate));
            sos[si] = Section(z1, std::conj(z1), p1, std::conj(p1));
        } else {
            // A complex p1 stands for its whole pair, so nothing more is taken from p; a real one
            // needs a second real pole.
            const Complex p2 = IsReal(p1) ? Take(p, Worst(p, true)) : std::conj(p1);
            const Complex z1 = Take(z, Nearest(z, p1, TWhich::Any));
            if (!IsReal(z1))
                sos[si] = Section(z1, std::conj(z1), p1, p2);
            else
                sos[si] = Section(z1, Take(z, Nearest(z, p1, TWhich::Real)), p1, p2);
        }
    }
    // Scaling only the numerator changes the gain and leaves the poles alone.
    sos[0].b0 *= f.k;
    sos[0].b1 *= f.k;
    sos[0].b2 *= f.k;
    return sos;
}

} // namespace

std::vector<TSection> ButterworthSections(TFilterBand band, int order, double w1, double w2) {
    TONDRA_ASSERT(order >= 1 && w1 > 0 && w1 < 1);
    // w2 is checked for the band types only, so its default 0 passes for the others; w1 < w2 keeps
    // the bandwidth positive.
    TONDRA_ASSERT(band == TFilterBand::LowPass || band == TFilterBand::HighPass ||
                  (w1 < w2 && w2 < 1));
    return Pair(Bilinear(Transform(band, order, w1, w2)));
}
