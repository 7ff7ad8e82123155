#include "Interrupt.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <pybind11/pybind11.h>
#include <thread>
#include <unistd.h>

#include "platform/RunControl.h"

namespace py = pybind11;

namespace {

unsigned long s_MainThread = 0;
int s_Pipe[2] = {-1, -1};
bool s_bWatching = false;
std::atomic<TRunControl*> s_pCurrent{nullptr};
std::atomic<int> s_iForward{-1};

// Reads the signal numbers that Python's C handler writes, for the life of
// the process.
void Watch() {
    unsigned char bytes[64];
    for (;;) {
        const ssize_t n = read(s_Pipe[0], bytes, sizeof bytes);
        if (n <= 0)
            continue;
        for (ssize_t i = 0; i < n; ++i)
            if (bytes[i] == SIGINT)
                if (TRunControl* control = s_pCurrent.load())
                    control->RequestStop();
        if (const int forward = s_iForward.load(); forward >= 0) [[maybe_unused]]
            const ssize_t written = write(forward, bytes, static_cast<size_t>(n));
    }
}

// A forked child (a worker process, say) has the pipe but not the thread:
// it starts its own on its first call.
void ForgetWatcher() {
    close(s_Pipe[0]);
    close(s_Pipe[1]);
    s_bWatching = false;
}

bool StartWatcher() {
    static const bool once = pthread_atfork(nullptr, nullptr, ForgetWatcher) == 0;
    if (!once || pipe2(s_Pipe, O_CLOEXEC) != 0)
        return false;
    // Python's handler must never block on a full pipe.
    fcntl(s_Pipe[1], F_SETFL, fcntl(s_Pipe[1], F_GETFL) | O_NONBLOCK);
    std::thread(Watch).detach();
    return true;
}

int SetWakeupFd(int fd) {
    static py::object* setWakeupFd =
        new py::object(py::module_::import("signal").attr("set_wakeup_fd"));
    return (*setWakeupFd)(fd, py::arg("warn_on_full_buffer") = false).cast<int>();
}

} // namespace

void InitInterrupts() {
    s_MainThread =
        py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
}

TInterruptScope::TInterruptScope(TRunControl& control) {
    if (PyThread_get_thread_ident() != s_MainThread)
        return;
    if (!s_bWatching)
        s_bWatching = StartWatcher();
    if (!s_bWatching)
        return;
    s_pCurrent.store(&control);
    m_iPrevious = SetWakeupFd(s_Pipe[1]);
    s_iForward.store(m_iPrevious);
    m_bActive = true;
}

TInterruptScope::~TInterruptScope() {
    if (!m_bActive)
        return;
    try {
        SetWakeupFd(m_iPrevious);
    } catch (const py::error_already_set&) {
        PyErr_Clear();
    }
    s_pCurrent.store(nullptr);
}
