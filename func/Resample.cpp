/*
 * Changes a signal's sampling rate by building a second block and swapping it in. Execute derives
 * the old rate from the interval, checks both rates and their ratio, sizes the result, and has
 * ResampleSamples fill it. The target is only read until ReplaceBlock at the very end, so each
 * earlier return leaves it unchanged.
 */
#include "func/Resample.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "eval/RunState.h"
#include "platform/Numbers.h"
#include "signal/Block.h"
#include "signal/Resample.h"

namespace {

constexpr double kMaxFactor = 65536;

} // namespace

TFuncResample::TFuncResample()
    : TFuncBase("Resample", "Changes the sampling rate of target, band-limited") {
    AddParam("target", "data_1", 0);
    AddParam("rate", 44100.0, 1);
}

bool TFuncResample::Execute() {
    const Block* target = ResolveSignal("target");
    if (target == nullptr)
        return false;
    const double rate = GetParam("rate")->GetDbl();
    if (target->Domain() == dmComp) {
        m_sMessage = "Resample takes a time signal, not a complex spectrum";
        return false;
    }
    const double from = 1.0 / target->Interval();
    // An interval of 0 gives an infinite rate and a negative one a negative rate. Writing the test
    // as !(from > 0) also catches NaN, which from <= 0 would let through.
    if (!(from > 0) || !std::isfinite(from)) {
        m_sMessage = "Resample needs a signal whose interval gives a rate, not " +
                     FormatG(target->Interval());
        return false;
    }
    if (!(rate > 0) || !std::isfinite(rate)) {
        m_sMessage = "rate must lie above 0, not " + FormatG(rate);
        return false;
    }
    // libsoxr takes unbounded time (or fails) far beyond this factor.
    const double ratio = rate / from;
    // The limit holds in both directions, and a ratio of exactly 65536 or 1 / 65536 still passes.
    if (ratio > kMaxFactor || ratio < 1 / kMaxFactor) {
        m_sMessage = "rate " + FormatG(rate) + " differs from the signal's rate " + FormatG(from) +
                     " by more than a factor of " + FormatG(kMaxFactor);
        return false;
    }
    const int n = target->GetSize();
    const double size = std::round(n * ratio);
    // Compared as a double, because casting a value beyond int's range is undefined. round takes
    // halves away from zero: 441 samples at half the rate give 220.5, hence 221.
    if (!(size <= std::numeric_limits<int>::max())) {
        m_sMessage = "rate " + FormatG(rate) + " would give " + FormatG(size) +
                     " samples, more than a signal holds";
        return false;
    }
    const int m = static_cast<int>(size);
    std::unique_ptr<Block> result;
    try {
        result = std::make_unique<Block>(m);
    } catch (const std::bad_alloc&) {
        m_sMessage = "rate " + FormatG(rate) + " would give " + std::to_string(m) +
                     " samples, more than the memory holds";
        return false;
    }
    // An empty signal, or one so short that its new size rounds to 0, has nothing to convert but
    // still gets the new interval.
    if (m > 0 && n > 0) {
        const std::string error =
            ResampleSamples(target->Data(), n, from, rate, result->Data(), m, &Control());
        if (!error.empty()) {
            m_sMessage = "Resample from " + FormatG(from) + " to " + FormatG(rate) + ": " + error;
            return false;
        }
    }
    // The new samples with the target's attributes, but for the interval.
    result->TakeAttributes(*target);
    // Set after TakeAttributes so that the new interval is the one that stands.
    result->Interval() = 1.0 / rate;
    State().DataManager.ReplaceBlock(GetParam("target")->GetStr(), *result);
    return true;
}
