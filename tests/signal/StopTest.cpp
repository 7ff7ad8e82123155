// A stop requested while a long block operation runs: the operation throws
// RunStopped and leaves the block byte for byte as it was. The stop is asked
// for before the call, so the first poll ends it; each case is large enough
// that the operation has changed samples (or the attributes) by then, which
// the undo must put back.
#include "platform/RunControl.h"
#include "signal/Block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace {

// Samples and attributes as bytes, so that signed zeros and not-a-number
// samples compare too.
std::string Bytes(const Block& b) {
    std::string bytes(reinterpret_cast<const char*>(b.Data()),
                      sizeof(double) * static_cast<std::size_t>(b.GetSize()));
    const double start = b.Start(), interval = b.Interval();
    bytes.append(reinterpret_cast<const char*>(&start), sizeof start);
    bytes.append(reinterpret_cast<const char*>(&interval), sizeof interval);
    return bytes + b.Unit() + char('0' + b.Domain()) + (b.DoCheckRange() ? "+" : "-");
}

void FillRandom(Block& b, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    for (int i = 0; i < b.GetSize(); ++i)
        b.Data()[i] = d(rng);
}

// Every other sample zero: the gap fillers write half the samples.
void FillGaps(Block& b) {
    FillRandom(b, 3);
    for (int i = 1; i < b.GetSize(); i += 2)
        b.Data()[i] = 0.0;
}

struct Case {
    const char* name;
    int size;
    std::function<void(Block&)> prepare;
    std::function<void(Block&, TRunControl&)> operation;
};

TEST(Stop, LeavesTheBlockAsItWas) {
    Block kernel(1001);
    FillRandom(kernel, 7);
    Block bins(10);
    const Case cases[] = {
        {"Convolve", 1 << 16, [](Block& b) { FillRandom(b, 1); },
         [&](Block& b, TRunControl& c) { b.Convolve(kernel, &c); }},
        {"Convolve itself", 1 << 16, [](Block& b) { FillRandom(b, 2); },
         [](Block& b, TRunControl& c) { b.Convolve(b, &c); }},
        {"LinkZeros", 3 << 20, FillGaps, [](Block& b, TRunControl& c) { b.LinkZeros(&c); }},
        {"HermiteZeros", 3 << 20, FillGaps,
         [](Block& b, TRunControl& c) { b.HermiteZeros(false, &c); }},
        {"HermiteZeros closed", 3 << 20, FillGaps,
         [](Block& b, TRunControl& c) { b.HermiteZeros(true, &c); }},
        {"FFT", 1 << 18, [](Block& b) { FillRandom(b, 4); },
         [](Block& b, TRunControl& c) { b.FFT(&c); }},
        {"InverseFFT", 1 << 17,
         [](Block& b) {
             FillRandom(b, 5);
             b.Data()[0] = 4.9e-324; // halving this subnormal is not exact
             b.Domain() = dmComp;
         },
         [](Block& b, TRunControl& c) { b.InverseFFT(&c); }},
        {"InverseFFT by rows and columns", 1 << 22,
         [](Block& b) {
             FillRandom(b, 5);
             b.Domain() = dmComp;
         },
         [](Block& b, TRunControl& c) { b.InverseFFT(&c); }},
        {"SpectralDensity", 1 << 18, [](Block& b) { FillRandom(b, 6); },
         [](Block& b, TRunControl& c) { b.SpectralDensity(true, true, &c); }},
        {"Histogram", 3 << 20, [](Block& b) { FillRandom(b, 8); },
         [&](Block& b, TRunControl& c) { b.Histogram(bins, 0, -1, &c); }},
    };
    for (const Case& c : cases) {
        Block b(c.size);
        c.prepare(b);
        b.SetUnit("sec");
        const std::string before = Bytes(b);
        const std::string binsBefore = Bytes(bins);
        TRunControl control;
        control.RequestStop();
        EXPECT_THROW(c.operation(b, control), RunStopped) << c.name;
        // Compared as one truth value: the bytes of a mismatch are megabytes.
        EXPECT_TRUE(Bytes(b) == before) << c.name;
        EXPECT_TRUE(Bytes(bins) == binsBefore) << c.name;
    }
}

TEST(Stop, SmallOperationsNeverPoll) {
    Block b(1024);
    FillRandom(b, 9);
    TRunControl control;
    control.RequestStop();
    EXPECT_NO_THROW(b.FFT(&control));
    EXPECT_NO_THROW(b.InverseFFT(&control));
    EXPECT_NO_THROW(b.LinkZeros(&control));
}

TEST(Stop, AStopFromAnotherThreadEndsALongConvolution) {
    // About 2 * 10^10 multiply-adds: seconds of work, stopped after a few
    // polls. It only throws when the stop arrived while it ran.
    Block signal(1 << 20);
    FillRandom(signal, 10);
    Block kernel(20001);
    FillRandom(kernel, 11);
    const std::string before = Bytes(signal);
    TRunControl control;
    std::thread stopper([&control] {
        while (control.GetProgress().fraction < 0)
            std::this_thread::yield();
        control.RequestStop();
    });
    EXPECT_THROW(signal.Convolve(kernel, &control), RunStopped);
    stopper.join();
    EXPECT_TRUE(Bytes(signal) == before);
}

TEST(Stop, ResultsWithAControlAreThoseWithout) {
    Block kernel(101);
    FillRandom(kernel, 12);
    const std::function<void(Block&, TRunControl*)> operations[] = {
        [&](Block& b, TRunControl* c) { b.Convolve(kernel, c); },
        [](Block& b, TRunControl* c) { b.FFT(c).InverseFFT(c); },
        [](Block& b, TRunControl* c) { b.HermiteZeros(true, c); },
    };
    for (const auto& operation : operations) {
        Block a(1 << 17), b(1 << 17);
        FillGaps(a);
        FillGaps(b);
        TRunControl control;
        operation(a, nullptr);
        operation(b, &control);
        EXPECT_TRUE(Bytes(a) == Bytes(b));
    }
}

} // namespace
