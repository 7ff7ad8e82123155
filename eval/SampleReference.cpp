#include "eval/SampleReference.h"

#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "signal/DataManager.h"

#include <cmath>

namespace {

// Sample `index` of `signal`, after the existence and range checks.
double& SampleOf(const std::string& signal, int64_t index) {
    Block* block = DataManager.FindBlock(signal);
    if (block == nullptr)
        throw MessageError(Format("The signal '%s' does not exist", signal.c_str()));
    if (index < 0 || index >= block->GetSize())
        throw MessageError(Format("Sample index %lld is out of range: signal '%s' has %d samples",
                                  static_cast<long long>(index), signal.c_str(), block->GetSize()));
    return block->At(static_cast<int>(index));
}

} // namespace

SampleReference ParseSampleReference(const std::string& text) {
    size_t colon = text.find(':');
    size_t close = text.find(']', colon + 1);
    std::string indexText = text.substr(colon + 1, close - colon - 1);
    double value = std::trunc(EvaluateText(indexText));
    if (!(std::fabs(value) < 9223372036854775808.0))
        throw PlatformError(kFloatInvalidText);
    return {text.substr(1, colon - 1), static_cast<int64_t>(value)};
}

void SetSample(const std::string& text, double value) {
    SampleReference ref = ParseSampleReference(text);
    SampleOf(ref.signal, ref.index) = value;
}

TNodeZaq::TNodeZaq(std::string text) : TNodeValue(std::move(text)) {
    SampleReference ref = ParseSampleReference(m_szText);
    m_szSignal = std::move(ref.signal);
    m_iIndex = ref.index;
}

long double TNodeZaq::Leaf() {
    return SampleOf(m_szSignal, m_iIndex);
}
