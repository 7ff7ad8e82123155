/*
 * Turns reference text such as [ab:12] into a signal name and a whole index, and writes a sample
 * through it. SetSample runs the full path: split, evaluate the index, find the block, check the
 * range, then write. Failures of those first four steps are thrown before WriteBlock is called.
 */
#include "eval/SampleReference.h"

#include "eval/Evaluator.h"
#include "eval/RunState.h"
#include "platform/Errors.h"
#include "platform/Text.h"

#include <cmath>

SampleReferenceText SplitSampleReference(const std::string& text) {
    // For [ab:12] colon is 3 and close is 6, which gives ab and 12. The text is expected to hold
    // both marks.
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
    // Negated so that not a number, which fails the comparison, throws as well; -2.9 passes as -2.
    if (!(std::fabs(truncated) < 9223372036854775808.0))
        throw PlatformError(kFloatInvalidText);
    return static_cast<int64_t>(truncated);
}

const Block& ReferencedBlock(const TDataManager& registry, const std::string& signal) {
    const Block* block = registry.FindBlock(signal);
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
    const SampleReference ref = ParseSampleReference(state, text);
    CheckSampleIndex(ReferencedBlock(state.DataManager, ref.signal), ref.signal, ref.index);
    // Narrowing loses nothing here: the check above has bounded the index by the block's size.
    const auto index = static_cast<int>(ref.index);
    state.DataManager.WriteBlock(ref.signal, index, index)->At(index) = value;
}
