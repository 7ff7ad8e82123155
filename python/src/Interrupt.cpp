#include "Interrupt.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <pybind11/pybind11.h>
#include <sched.h>

#include "platform/RunControl.h"

namespace py = pybind11;

namespace {

unsigned long s_MainThread = 0;
// The run control of the call on the main thread, and the handlers that may
// be using it: a handler counts itself in before it reads the control, so
// that the scope, once it took the control away, waits for every handler
// that might still hold it before the call returns and its control goes.
std::atomic<TRunControl*> s_pCurrent{nullptr};
std::atomic<int> s_iInHandler{0};
// The handler that ours replaced; written before ours is installed.
struct sigaction s_Replaced = {};
static_assert(std::atomic<TRunControl*>::is_always_lock_free,
              "the handler needs lock-free atomics");

extern "C" void OnInterrupt(int signal, siginfo_t* info, void* context) {
    // All async-signal-safe: lock-free atomics and the replaced handler,
    // itself a signal handler.
    s_iInHandler.fetch_add(1);
    if (TRunControl* control = s_pCurrent.load())
        control->RequestStop();
    if ((s_Replaced.sa_flags & SA_SIGINFO) != 0)
        s_Replaced.sa_sigaction(signal, info, context);
    else
        s_Replaced.sa_handler(signal);
    s_iInHandler.fetch_sub(1);
}

bool IsOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == OnInterrupt;
}

// A handler function, not the default action or ignoring.
bool IsHandler(const struct sigaction& action) {
    if ((action.sa_flags & SA_SIGINFO) != 0)
        return action.sa_sigaction != nullptr;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// Puts the replaced handler back, unless someone replaced ours meanwhile.
void RestoreHandler() {
    struct sigaction now = {};
    if (sigaction(SIGINT, nullptr, &now) == 0 && IsOurs(now))
        sigaction(SIGINT, &s_Replaced, nullptr);
}

// A child forked during a call on the main thread has none: the call never
// returns there.
void ForgetCallInChild() {
    if (s_pCurrent.exchange(nullptr) != nullptr)
        RestoreHandler();
    s_iInHandler.store(0);
}

} // namespace

void InitInterrupts() {
    s_MainThread =
        py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
    static const bool once = pthread_atfork(nullptr, nullptr, ForgetCallInChild) == 0;
    static_cast<void>(once);
}

bool OnMainThread() {
    return PyThread_get_thread_ident() == s_MainThread;
}

TInterruptScope::TInterruptScope(TRunControl& control) {
    if (!OnMainThread() || s_pCurrent.load() != nullptr)
        return;
    struct sigaction current = {};
    if (sigaction(SIGINT, nullptr, &current) != 0 || IsOurs(current) || !IsHandler(current))
        return;
    s_Replaced = current;
    struct sigaction ours = current;
    ours.sa_flags |= SA_SIGINFO;
    ours.sa_sigaction = OnInterrupt;
    s_pCurrent.store(&control);
    if (sigaction(SIGINT, &ours, nullptr) != 0) {
        s_pCurrent.store(nullptr);
        return;
    }
    m_bActive = true;
}

TInterruptScope::~TInterruptScope() {
    if (!m_bActive)
        return;
    s_pCurrent.store(nullptr);
    RestoreHandler();
    while (s_iInHandler.load() != 0)
        sched_yield();
}
