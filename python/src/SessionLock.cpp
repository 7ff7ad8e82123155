#include "SessionLock.h"

#include <new>
#include <pthread.h>
#include <pybind11/pybind11.h>

#include "Calls.h"
#include "Errors.h"

namespace py = pybind11;

namespace {

// Forks this process descends through since the module was imported; only
// ever changed in a child, before it runs anything else.
std::atomic<unsigned> s_iForks{0};

void CountFork() {
    s_iForks.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

void InitSessionLocks() {
    static const bool once = pthread_atfork(nullptr, nullptr, CountFork) == 0;
    static_cast<void>(once);
}

TSessionLock::TSessionLock() : m_iForks(s_iForks.load(std::memory_order_relaxed)) {}

void TSessionLock::Lock() {
    // The GIL makes this check and the re-initialisation one step.
    if (const unsigned forks = s_iForks.load(std::memory_order_relaxed); forks != m_iForks) {
        if (m_bBusy.load())
            RaiseTondraError(
                "This session was working on another thread when the process forked; use a "
                "new Session in the child");
        new (&m_Mutex) std::mutex;
        m_iForks = forks;
    }
    WithoutGil([this] { m_Mutex.lock(); });
    m_bBusy.store(true);
}

void TSessionLock::Unlock() {
    m_bBusy.store(false);
    m_Mutex.unlock();
}
