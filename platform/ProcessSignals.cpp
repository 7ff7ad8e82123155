#include "platform/ProcessSignals.h"

#include "platform/FileWriter.h"

#include <atomic>
#include <csignal>

namespace {

// Shared with every thread and with handlers: lock-free atomics only.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int> s_iHolders{0};
std::atomic<int> s_iHeldSignal{0};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
static_assert(std::atomic<int>::is_always_lock_free, "the handlers need lock-free counters");

[[noreturn]] void EndWith(int signal) noexcept {
    RemovePendingTemporary();
    std::signal(signal, SIG_DFL);
    // Delivered at once to this thread, which may have it blocked: unblock.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    std::raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    // Not reached: the default action of these signals ends the process.
    std::_Exit(128 + signal);
}

extern "C" void OnTerminationSignal(int signal) {
    RemoveTemporariesAndEnd(signal);
}

} // namespace

void IgnoreWriteSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void RemoveTemporariesOnTermination() {
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored by whoever started us (nohup) stays ignored.
        struct sigaction old = {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

void RemoveTemporariesAndEnd(int signal) noexcept {
    // Noted first, then the holders counted: a holder that leaves in
    // between sees the note and ends the process itself.
    int none = 0;
    s_iHeldSignal.compare_exchange_strong(none, signal);
    if (s_iHolders.load() > 0)
        return;
    EndWith(s_iHeldSignal.load());
}

THeldTermination::THeldTermination() noexcept {
    s_iHolders.fetch_add(1);
}

THeldTermination::~THeldTermination() {
    if (s_iHolders.fetch_sub(1) == 1)
        if (const int signal = s_iHeldSignal.load(); signal != 0)
            EndWith(signal);
}
