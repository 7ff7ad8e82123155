#include "cli/StopSignals.h"

#include "platform/ProcessSignals.h"
#include "platform/RunControl.h"

#include <atomic>
#include <csignal>
#include <sched.h>

namespace {

// The handler's target and the handlers that may be using it. The target
// is set only while a TStopSignals lives; a handler counts itself in before
// it reads the target, so that the target's owner can wait for every
// handler that might still hold it before the control goes.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<TRunControl*> s_pControl{nullptr};
std::atomic<int> s_iInHandler{0};
std::atomic<int> s_iSignal{0};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
static_assert(std::atomic<TRunControl*>::is_always_lock_free,
              "the handler needs lock-free atomics");

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// True when the run took this signal as its stop request.
bool StopTheRun(int signal) {
    s_iInHandler.fetch_add(1);
    TRunControl* control = s_pControl.load();
    int none = 0;
    const bool first = control != nullptr && s_iSignal.compare_exchange_strong(none, signal);
    if (first)
        control->RequestStop();
    s_iInHandler.fetch_sub(1);
    return first;
}

extern "C" void OnStopSignal(int signal) {
    // All async-signal-safe: lock-free atomics, sigaction, unlink, raise.
    if (!StopTheRun(signal)) {
        RemoveTemporariesAndEnd(signal);
        return;
    }
    // The next one ends the process, but not before the temporary file of a
    // save in progress is removed.
    RemoveTemporariesOnTermination();
}

} // namespace

TStopSignals::TStopSignals(TRunControl& control) {
    s_pControl.store(&control);
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals)
        sigaddset(&action.sa_mask, signal);
    // A signal ignored from the start (nohup, a background job) stays
    // ignored.
    for (int signal : kStopSignals) {
        struct sigaction old = {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

TStopSignals::~TStopSignals() {
    RemoveTemporariesOnTermination();
    s_pControl.store(nullptr);
    while (s_iInHandler.load() != 0)
        sched_yield();
}

int StopSignal() {
    return s_iSignal.load();
}
