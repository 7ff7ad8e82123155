#include "signal/Samples.h"
#include "signal/Block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

// A pinned array outlives the block that lets it go: the bytes stay counted
// and readable until the last pin goes, then they return to the budget.
TEST(Samples, PinnedArrayOutlivesItsBlock) {
    const std::size_t before = SampleBytesInUse();
    auto block = std::make_unique<Block>(1000);
    double* samples = block->Data();
    samples[7] = 3.5;
    PinSamples(samples);
    PinSamples(samples);
    EXPECT_FALSE(SamplesReleased(samples));

    block->SetSize(10); // a new array; the pinned one is only marked
    EXPECT_NE(block->Data(), samples);
    EXPECT_TRUE(SamplesReleased(samples));
    block.reset();
    EXPECT_GE(SampleBytesInUse(), before + 1000 * sizeof(double));
    EXPECT_EQ(samples[7], 3.5);

    UnpinSamples(samples);
    EXPECT_EQ(samples[7], 3.5);
    UnpinSamples(samples);
    EXPECT_EQ(SampleBytesInUse(), before);
}

// A pin that ends while the block still holds the array leaves it to the
// block, which frees it as before.
TEST(Samples, UnpinnedArrayStaysWithItsBlock) {
    const std::size_t before = SampleBytesInUse();
    {
        Block block(64);
        PinSamples(block.Data());
        UnpinSamples(block.Data());
        EXPECT_FALSE(SamplesReleased(block.Data()));
        block.Data()[63] = 1.0;
    }
    EXPECT_EQ(SampleBytesInUse(), before);
}

// Resizing keeps the samples and the attributes across the sizes where the
// system remaps (large) and copies (small) arrays, zeroes what grows, gives
// every byte back to the budget, and copies a pinned array instead of
// moving it under its pin.
TEST(Samples, ResizeKeepsSamplesAndCounts) {
    const std::size_t before = SampleBytesInUse();
    const std::size_t budget = BudgetBytesInUse();
    {
        Block block(3);
        block.Interval() = 0.5;
        block.SetUnit("ms");
        for (const int n : {1000, 5, 3 << 20, 1 << 21, 7 << 20, 40}) {
            const int kept = std::min(n, block.GetSize());
            for (int i = 0; i < kept; ++i)
                block.Data()[i] = i + 0.25;
            block.Resize(n);
            ASSERT_EQ(block.GetSize(), n);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.Data()) % 64, 0U);
            for (int i = 0; i < kept; ++i)
                ASSERT_EQ(block.Data()[i], i + 0.25) << n;
            for (int i = kept; i < n; ++i)
                ASSERT_EQ(block.Data()[i], 0.0) << n;
        }
        EXPECT_EQ(block.Interval(), 0.5);
        EXPECT_EQ(block.Unit(), "ms");

        double* pinned = block.Data();
        PinSamples(pinned);
        block.Resize(20);
        EXPECT_NE(block.Data(), pinned);
        EXPECT_TRUE(SamplesReleased(pinned));
        EXPECT_EQ(pinned[39], 39.25);
        EXPECT_EQ(block.Data()[19], 19.25);
        UnpinSamples(pinned);
    }
    EXPECT_EQ(SampleBytesInUse(), before);
    EXPECT_EQ(BudgetBytesInUse(), budget);
}
