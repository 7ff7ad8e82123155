#include "cli/StopSignals.h"

#include "platform/RunControl.h"

#include <csignal>

namespace {

TRunControl* s_pControl = nullptr;
volatile std::sig_atomic_t s_iSignal = 0;

extern "C" void OnStopSignal(int signal) {
    // Both are async-signal-safe: a plain store and a lock-free atomic.
    s_iSignal = signal;
    s_pControl->RequestStop();
}

} // namespace

void CatchStopSignals(TRunControl& control) {
    s_pControl = &control;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int StopSignal() {
    return s_iSignal;
}
