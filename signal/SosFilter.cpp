#include "signal/SosFilter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/Assert.h"
#include "platform/RunControl.h"
#include "platform/ThreadPool.h"
#include "signal/Samples.h"
#include "signal/SosKernels.h"

namespace {

struct TFreeSamples {
    void operator()(double* p) const { FreeSamples(p); }
};

// The state of each section: what transposed direct form II keeps.
struct TState {
    double z0 = 0.0, z1 = 0.0;
};

// Samples between two polls: a few milliseconds of a long cascade.
constexpr std::int64_t kPiece = std::int64_t{1} << 16;

// Up to four sections at once (signal/SosKernels.h): at step t section s
// takes sample t - s, which section s - 1 gave at step t - 1, so that their
// recursions advance together. The first and last three steps, where some
// lanes have no sample, go lane by lane with the same operations.
using soskernels::kLanes;

soskernels::Group MakeGroup(const TSection* s, int count) {
    // Lanes beyond the cascade pass their samples on unchanged.
    soskernels::Group g{{{1, 1, 1, 1}, {}, {}, {}, {}}};
    for (int k = 0; k < count; ++k) {
        const double c[5] = {s[k].b0, s[k].b1, s[k].b2, s[k].a1, s[k].a2};
        for (int j = 0; j < 5; ++j)
            g.coeff[j][k] = c[j];
    }
    return g;
}

// Step t of the wavefront over the samples y[i stride], lane by lane: only
// the lanes with a sample.
void Step(const soskernels::Group& g, soskernels::State& z, double* y, std::ptrdiff_t stride,
          std::int64_t n, std::int64_t t) {
    double out[kLanes];
    for (int s = 0; s < kLanes; ++s) {
        out[s] = z.previous[s];
        if (t - s < 0 || t - s >= n)
            continue;
        const double x = s == 0 ? y[t * stride] : z.previous[s - 1];
        out[s] = g.coeff[0][s] * x + z.z0[s];
        z.z0[s] = g.coeff[1][s] * x - g.coeff[3][s] * out[s] + z.z1[s];
        z.z1[s] = g.coeff[2][s] * x - g.coeff[4][s] * out[s];
    }
    if (t - (kLanes - 1) >= 0 && t - (kLanes - 1) < n)
        y[(t - (kLanes - 1)) * stride] = out[kLanes - 1];
    std::copy(out, out + kLanes, z.previous);
}

int Groups(const std::vector<TSection>& sections) {
    return (static_cast<int>(sections.size()) + kLanes - 1) / kLanes;
}

// The progress of a pass: samples done of all it and the passes with it do.
struct TProgress {
    std::int64_t done;
    std::int64_t total;
    TRunControl* control;
};

// A group of sections over the samples y[i stride], i = 0 .. n-1, in place
// from its state, which it carries on; polls after every piece of samples.
void RunGroup(const soskernels::Group& g, soskernels::State& z, double* y, std::ptrdiff_t stride,
              std::int64_t n, TProgress& progress) {
    const soskernels::Wavefront wavefront = soskernels::Best();
    for (std::int64_t t = 0; t < n + kLanes - 1; ++t) {
        if (t < kLanes - 1 || t >= n) {
            Step(g, z, y, stride, n, t);
            continue;
        }
        for (; t < n; t += kPiece) {
            const std::int64_t end = std::min(n, t + kPiece);
            wavefront(g, z, y, stride, t, end);
            progress.done += end - t;
            PollRun(progress.control, progress.done, progress.total);
        }
        t = n - 1;
    }
}

// The cascade over the samples y[i stride], i = 0 .. n-1, in place from
// `state`, which it carries on, one group of sections after the other.
void RunSerial(const std::vector<TSection>& sections, std::vector<TState>& state, double* y,
               std::ptrdiff_t stride, std::int64_t n, TProgress& progress) {
    const auto count = static_cast<int>(sections.size());
    for (int first = 0; first < count; first += kLanes) {
        const int lanes = std::min(kLanes, count - first);
        soskernels::State z{};
        for (int k = 0; k < lanes; ++k) {
            z.z0[k] = state[static_cast<std::size_t>(first + k)].z0;
            z.z1[k] = state[static_cast<std::size_t>(first + k)].z1;
        }
        RunGroup(MakeGroup(sections.data() + first, lanes), z, y, stride, n, progress);
        for (int k = 0; k < lanes; ++k)
            state[static_cast<std::size_t>(first + k)] = {z.z0[k], z.z1[k]};
    }
}

// Long signals go in blocks of kBlock samples on the pool's threads. A
// block starts from the state its samples would find, got by running the
// cascade from a zero state over the samples before it for as long as the
// slowest pole takes to forget its start (to 2^-120); so each block is
// computed alone, and the blocks depend on the signal's length and the
// filter only: the same bits at any thread count.
constexpr std::int64_t kBlock = std::int64_t{1} << 17;

// The samples after which the response of the cascade's slowest pole has
// fallen to 2^-120 of its start, or -1 when a pole lies on or beyond the
// unit circle.
std::int64_t SettlingSamples(const std::vector<TSection>& sections) {
    double radius = 0.0;
    for (const TSection& s : sections) {
        const double d = s.a1 * s.a1 - 4 * s.a2;
        const double r = d < 0 ? std::sqrt(s.a2) : (std::fabs(s.a1) + std::sqrt(d)) / 2;
        radius = std::max(radius, r);
    }
    if (!(radius < 1.0))
        return -1;
    if (radius == 0.0)
        return 1;
    return static_cast<std::int64_t>(std::ceil(-120 * std::log(2.0) / std::log(radius))) + 1;
}

void RunBlocks(const std::vector<TSection>& sections, const std::vector<TState>& start, double* y,
               std::ptrdiff_t stride, std::int64_t n, std::int64_t warmup, TRunControl* control) {
    const auto count = static_cast<int>(sections.size());
    const std::size_t groups = static_cast<std::size_t>(Groups(sections));
    const std::int64_t blocks = (n + kBlock - 1) / kBlock;
    std::vector<soskernels::Group> group(groups);
    for (std::size_t g = 0; g < groups; ++g)
        group[g] =
            MakeGroup(sections.data() + 4 * g, std::min(kLanes, count - 4 * static_cast<int>(g)));
    // The state of every group at the start of every block.
    std::vector<soskernels::State> states(static_cast<std::size_t>(blocks) * groups);
    for (std::size_t g = 0; g < groups; ++g)
        for (int k = 0; k < kLanes && 4 * static_cast<int>(g) + k < count; ++k) {
            states[g].z0[k] = start[4 * g + static_cast<std::size_t>(k)].z0;
            states[g].z1[k] = start[4 * g + static_cast<std::size_t>(k)].z1;
        }
    const int slots = ThreadCount();
    std::vector<std::vector<double>> scratch(static_cast<std::size_t>(slots));
    // The states, from the input alone: nothing is written yet.
    ParallelForSlots(blocks - 1, 1, slots, control, [&](std::int64_t b, std::int64_t e, int slot) {
        std::vector<double>& samples = scratch[static_cast<std::size_t>(slot)];
        // Progress is the loop's: the pieces count none of their own.
        TProgress none{0, 0, nullptr};
        for (std::int64_t j = b + 1; j <= e; ++j) {
            const std::int64_t begin = j * kBlock;
            const std::int64_t from = std::max<std::int64_t>(0, begin - warmup);
            samples.resize(static_cast<std::size_t>(begin - from));
            for (std::int64_t i = from; i < begin; ++i)
                samples[static_cast<std::size_t>(i - from)] = y[i * stride];
            for (std::size_t g = 0; g < groups; ++g) {
                soskernels::State z = from == 0 ? states[g] : soskernels::State{};
                RunGroup(group[g], z, samples.data(), 1, begin - from, none);
                states[static_cast<std::size_t>(j) * groups + g] = z;
            }
        }
    });
    ParallelFor(blocks, 1, control, [&](std::int64_t b, std::int64_t e) {
        TProgress none{0, 0, nullptr};
        for (std::int64_t j = b; j < e; ++j) {
            const std::int64_t length = std::min(kBlock, n - j * kBlock);
            for (std::size_t g = 0; g < groups; ++g) {
                soskernels::State z = states[static_cast<std::size_t>(j) * groups + g];
                RunGroup(group[g], z, y + j * kBlock * stride, stride, length, none);
            }
        }
    });
}

// The cascade over the samples y[i stride], i = 0 .. n-1, in place from
// `state`: in blocks when the signal is long and the filter settles soon
// enough, else in one pass.
void Run(const std::vector<TSection>& sections, const std::vector<TState>& state, double* y,
         std::ptrdiff_t stride, std::int64_t n, TProgress& progress) {
    const std::int64_t settling = SettlingSamples(sections);
    const std::int64_t warmup = settling * Groups(sections);
    if (settling > 0 && warmup <= kBlock / 4 && n >= 2 * kBlock) {
        RunBlocks(sections, state, y, stride, n, warmup, progress.control);
        return;
    }
    std::vector<TState> carried = state;
    RunSerial(sections, carried, y, stride, n, progress);
}

// scipy's lfilter_zi of one section: the state that a constant input of 1
// leaves, solved as LAPACK's dgesv solves (I - A^T) zi = B.
TState SteadyState(const TSection& s) {
    double m00 = 1 + s.a1, m01 = -1.0, m10 = s.a2, m11 = 1.0;
    double r0 = s.b1 - s.a1 * s.b0, r1 = s.b2 - s.a2 * s.b0;
    if (std::fabs(m10) > std::fabs(m00)) {
        std::swap(m00, m10);
        std::swap(m01, m11);
        std::swap(r0, r1);
    }
    const double l = m10 * (1.0 / m00);
    m11 -= l * m01;
    r1 -= l * r0;
    const double x1 = r1 / m11;
    const double x0 = (r0 - x1 * m01) / m00;
    return {x0, x1};
}

// sosfilt_zi: each section's steady state scaled by the gain at 0 Hz of
// the sections before it.
std::vector<TState> SteadyStates(const std::vector<TSection>& sections) {
    std::vector<TState> zi;
    double scale = 1.0;
    for (const TSection& s : sections) {
        const TState one = SteadyState(s);
        zi.push_back({scale * one.z0, scale * one.z1});
        scale *= ((s.b0 + s.b1) + s.b2) / ((1.0 + s.a1) + s.a2);
    }
    return zi;
}

// A copy of n samples on the pool's threads: the passes themselves run on
// one, the copies in and out of the padded array need not.
void Copy(double* to, const double* from, std::int64_t n) {
    ParallelFor(n, std::int64_t{1} << 18, nullptr,
                [to, from](std::int64_t begin, std::int64_t end) {
                    std::memcpy(to + begin, from + begin,
                                sizeof(double) * static_cast<std::size_t>(end - begin));
                });
}

std::vector<TState> Scaled(const std::vector<TState>& zi, double first) {
    std::vector<TState> state(zi.size());
    for (std::size_t k = 0; k < zi.size(); ++k)
        state[k] = {zi[k].z0 * first, zi[k].z1 * first};
    return state;
}

} // namespace

int ZeroPhasePadding(const std::vector<TSection>& sections) {
    const auto b2Zero = std::count_if(sections.begin(), sections.end(),
                                      [](const TSection& s) { return s.b2 == 0.0; });
    const auto a2Zero = std::count_if(sections.begin(), sections.end(),
                                      [](const TSection& s) { return s.a2 == 0.0; });
    const auto taps = 2 * static_cast<long>(sections.size()) + 1 - std::min(b2Zero, a2Zero);
    return static_cast<int>(3 * taps);
}

void FilterCausal(const std::vector<TSection>& sections, const double* x, double* y, std::int64_t n,
                  TRunControl* control) {
    if (n == 0)
        return;
    const std::unique_ptr<double[], TFreeSamples> out(
        AllocateUninitialized(static_cast<std::size_t>(n)));
    Copy(out.get(), x, n);
    TProgress progress{0, n * Groups(sections), control};
    Run(sections, std::vector<TState>(sections.size()), out.get(), 1, n, progress);
    Copy(y, out.get(), n);
}

void FilterZeroPhase(const std::vector<TSection>& sections, const double* x, double* y,
                     std::int64_t n, TRunControl* control) {
    const std::int64_t edge = ZeroPhasePadding(sections);
    TONDRA_ASSERT(n > edge);
    const std::int64_t size = n + 2 * edge;
    const std::unique_ptr<double[], TFreeSamples> ext(
        AllocateUninitialized(static_cast<std::size_t>(size)));
    double* e = ext.get();
    // The odd extension: each end mirrored through its first sample.
    for (std::int64_t i = 0; i < edge; ++i) {
        e[i] = 2 * x[0] - x[edge - i];
        e[edge + n + i] = 2 * x[n - 1] - x[n - 2 - i];
    }
    Copy(e + edge, x, n);
    const std::vector<TState> zi = SteadyStates(sections);
    TProgress progress{0, 2 * size * Groups(sections), control};
    Run(sections, Scaled(zi, e[0]), e, 1, size, progress);
    // The backward pass, from the last sample to the first.
    Run(sections, Scaled(zi, e[size - 1]), e + size - 1, -1, size, progress);
    Copy(y, e + edge, n);
}
