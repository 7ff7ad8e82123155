// Feeds arbitrary bytes as a variables text to LoadVariables, with "." and
// with "," as decimal separator. Whatever loads must survive a save: the
// saved text loads back, both into the same table (the in-place path) and
// into a fresh one, and saves as the same text.
#include "eval/Evaluator.h"
#include "eval/RunState.h"
#include "platform/Assert.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"

#include <cstdint>
#include <string>

namespace {

void CheckRoundTrip(const std::string& input) {
    TRunState state;
    TEvaluator evaluator(state);
    try {
        evaluator.LoadVariables(input);
    } catch (const MessageError&) {
        // An invalid name or a sample of a signal that does not exist.
        return;
    } catch (const PlatformError&) {
        // The index of a sample reference overflowed.
        return;
    }
    const std::string saved = evaluator.SaveVariables();

    evaluator.LoadVariables(saved);
    TONDRA_ASSERT(evaluator.SaveVariables() == saved);

    TEvaluator fresh(state);
    fresh.LoadVariables(saved);
    TONDRA_ASSERT(fresh.SaveVariables() == saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Both decimal separators a user's locale may have.
    for (char separator : {'.', ','}) {
        SetDecimalSeparator(separator);
        CheckRoundTrip(input);
    }
    return 0;
}
