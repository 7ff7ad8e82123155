// Feeds arbitrary bytes as a variables text to LoadVariables. Whatever loads
// must survive a save: the saved text loads back, both into the same table
// (the in-place path) and into a fresh one, and saves as the same text.
#include "eval/Evaluator.h"
#include "platform/Assert.h"
#include "platform/Errors.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    TEvaluator evaluator;
    try {
        evaluator.LoadVariables(input);
    } catch (const MessageError&) {
        // An invalid name or a sample of a signal that does not exist.
        return 0;
    } catch (const PlatformError&) {
        // The index of a sample reference overflowed.
        return 0;
    }
    const std::string saved = evaluator.SaveVariables();

    evaluator.LoadVariables(saved);
    TONDRA_ASSERT(evaluator.SaveVariables() == saved);

    TEvaluator fresh;
    fresh.LoadVariables(saved);
    TONDRA_ASSERT(fresh.SaveVariables() == saved);
    return 0;
}
