/*
 * Splits a reference's text, evaluates its index and reaches the sample in the registry. SetSample
 * evaluates the index before it looks up the signal, so a failing index expression is reported
 * first, and nothing is written unless both checks pass.
 */
#include "eval/SampleReference.h"

#include "eval/Evaluator.h"
#include "eval/RunState.h"
#include "platform/Errors.h"
#include "platform/Text.h"

#include <cmath>

namespace {

// Sample `index` of `signal`, after the existence and range checks.
double& SampleOf(const TDataManager& registry, const std::string& signal, int64_t index) {
    Block& block = ReferencedBlock(registry, signal);
    CheckSampleIndex(block, signal, index);
    // The range check has bounded the index by the block's size, so narrowing to int loses
    // nothing.
    return block.At(static_cast<int>(index));
}

} // namespace

// "[s1:n+2]" has its colon at 3 and its bracket at 7, giving "s1" and "n+2". The bracket is
// searched for after the colon, so a name may contain "]".
SampleReferenceText SplitSampleReference(const std::string& text) {
    size_t colon = text.find(':');
    size_t close = text.find(']', colon + 1);
    return {text.substr(1, colon - 1), text.substr(colon + 1, close - colon - 1)};
}

SampleReference ParseSampleReference(TRunState& state, const std::string& text) {
    SampleReferenceText parts = SplitSampleReference(text);
    return {std::move(parts.signal), SampleIndex(EvaluateText(state, parts.index))};
}

int64_t SampleIndex(double value) {
    const double truncated = std::trunc(value);
    // The negated comparison also rejects NaN, which the cast below could not convert. A value of
    // -0.7 truncates to zero and gives index 0.
    if (!(std::fabs(truncated) < 9223372036854775808.0))
        throw PlatformError(kFloatInvalidText);
    return static_cast<int64_t>(truncated);
}

Block& ReferencedBlock(const TDataManager& registry, const std::string& signal) {
    Block* block = registry.FindBlock(signal);
    if (block == nullptr)
        throw MessageError(Format("The signal '%s' does not exist", signal.c_str()));
    return *block;
}

void CheckSampleIndex(const Block& block, const std::string& signal, int64_t index) {
    if (index < 0 || index >= block.GetSize())
        throw MessageError(Format("Sample index %lld is out of range: signal '%s' has %d samples",
                                  static_cast<long long>(index), signal.c_str(), block.GetSize()));
}

void SetSample(TRunState& state, const std::string& text, double value) {
    SampleReference ref = ParseSampleReference(state, text);
    SampleOf(state.DataManager, ref.signal, ref.index) = value;
}
