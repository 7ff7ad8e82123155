#include "cli/StopSignals.h"

#include "platform/ProcessSignals.h"
#include "platform/RunControl.h"

#include <csignal>

namespace {

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
TRunControl* s_pControl = nullptr;
volatile std::sig_atomic_t s_iSignal = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

extern "C" void OnStopSignal(int signal) {
    // All async-signal-safe: a plain store, a lock-free atomic, sigaction.
    s_iSignal = signal;
    s_pControl->RequestStop();
    // The next one ends the process, but not before the temporary file of a
    // save in progress is removed.
    RemoveTemporariesOnTermination();
}

} // namespace

void CatchStopSignals(TRunControl& control) {
    s_pControl = &control;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    // A signal ignored from the start (nohup, a background job) stays
    // ignored.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old = {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

int StopSignal() {
    return s_iSignal;
}
