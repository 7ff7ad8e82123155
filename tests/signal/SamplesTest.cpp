#include "signal/Samples.h"
#include "signal/Block.h"

#include <gtest/gtest.h>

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
