// Feeds arbitrary bytes as a variables text to LoadVariables, with "." and
// with "," as decimal separator. Whatever loads must survive a save: the
// saved text loads back, both into the same table (the in-place path) and
// into a fresh one, and saves as the same text. The variables file reader
// refuses a text exactly when the table would refuse one of its names.
#include "eval/Evaluator.h"
#include "eval/RunState.h"
#include "platform/Assert.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "script/VariablesFile.h"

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

void CheckFileReader(const std::string& input) {
    if (input.find('\0') != std::string::npos)
        return; // refused before it is read
    const TVariablesFile file = ReadVariablesFile(input);
    std::string lines;
    bool samples = false;
    for (const std::string& line : file.lines) {
        TONDRA_ASSERT(line.find('=') != std::string::npos);
        TONDRA_ASSERT(line.find_first_of("\r\n") == std::string::npos);
        samples = samples || IsSampleReference(Trim(line.substr(0, line.find('='))));
        lines += line + "\r\n";
    }
    TONDRA_ASSERT((file.badLine == 0) == file.message.empty());
    TRunState state;
    TEvaluator evaluator(state);
    bool refused = false;
    try {
        evaluator.LoadVariables(lines);
    } catch (const MessageError&) {
        refused = true;
    } catch (const PlatformError&) {
        refused = true;
    }
    // A sample reference may fail for its own reasons (no such signal).
    TONDRA_ASSERT(file.badLine != 0 ? refused : samples || !refused);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Both decimal separators a user's locale may have.
    for (char separator : {'.', ','}) {
        SetDecimalSeparator(separator);
        CheckRoundTrip(input);
    }
    CheckFileReader(input);
    return 0;
}
