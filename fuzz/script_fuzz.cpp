// Runs arbitrary bytes as a script, each input on a fresh start: no signals,
// the variables list after a reset, every library function with its default
// parameters and the random generator as at program start.
//
// A PlatformError or exhausted memory ends a run as it may; anything else
// that escapes, an assertion or a sanitizer report is a finding, and so is a
// signal left with samples missing or a sample array that outlives its
// signal.
#include "eval/Evaluator.h"
#include "platform/Assert.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/UserInterface.h"
#include "script/LineList.h"
#include "script/ScriptRunner.h"
#include "script/Session.h"
#include "signal/Fft.h"
#include "signal/Samples.h"
#include "tests/support/RecordingUserInterface.h"

#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// 32768 samples: far below the fuzzer's memory limit and small enough that
// the slowest call, a convolution (its time grows with the product of the
// two sizes), takes a few seconds in this instrumented build; it still lets
// a script run out of memory often.
constexpr std::size_t kFuzzSampleBudget = std::size_t(256) << 10;

// Every input runs in the same session, back at its start state.
TSession& FreshSession() {
    static TRecordingUserInterface ui;
    static TSession session;
    ui.Clear();
    SetUserInterface(&ui);
    SetSampleBudget(kFuzzSampleBudget);
    session.Reset();
    // With no signal and no transform tables, no sample array is left over
    // from the input before.
    ReleaseTables();
    TONDRA_ASSERT(SampleBytesInUse() == 0);
    return session;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSession& session = FreshSession();
    // The last byte picks the decimal separator, so that both are fuzzed and
    // an input always runs the same way.
    SetDecimalSeparator(size > 0 && (data[size - 1] & 1) != 0 ? ',' : '.');
    TLineList variables;
    variables.SetText(ResetVariables(session));
    const std::string script(reinterpret_cast<const char*>(data), size);
    std::string output;
    int failOffset = -1;
    try {
        if (!RunScript(session, script, failOffset, variables, output))
            TONDRA_ASSERT(failOffset >= 0 && static_cast<size_t>(failOffset) <= size);
    } catch (const PlatformError&) {
    } catch (const std::bad_alloc&) {
    }
    for (const auto& [name, signal] : session.DataManager.Signals()) {
        const Block& b = signal->GetBlock();
        TONDRA_ASSERT(b.GetSize() >= 0 && (b.GetSize() == 0) == (b.Data() == nullptr));
    }
    return 0;
}
