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

// A pipe at the descriptors of s_Pipe (new ones when they are -1) whose
// write end never blocks: Python's handler must never wait for a full pipe.
bool OpenPipe() {
    int fresh[2];
    if (pipe2(fresh, O_CLOEXEC) != 0)
        return false;
    fcntl(fresh[1], F_SETFL, fcntl(fresh[1], F_GETFL) | O_NONBLOCK);
    for (int end = 0; end < 2; ++end) {
        if (s_Pipe[end] < 0) {
            s_Pipe[end] = fresh[end];
        } else {
            dup3(fresh[end], s_Pipe[end], O_CLOEXEC);
            close(fresh[end]);
        }
    }
    return true;
}

// A forked child (a worker process, say) has the pipe but not the thread,
// and the pipe is shared with the parent, whose watcher would read the
// child's signals. The child gets a pipe of its own at the same descriptors
// (the signal module may still write to them) and starts a watcher on its
// first call.
void ForgetWatcher() {
    if (s_bWatching && !OpenPipe()) {
        close(s_Pipe[0]);
        s_Pipe[0] = -1;
    }
    s_bWatching = false;
}

bool StartWatcher() {
    static const bool once = pthread_atfork(nullptr, nullptr, ForgetWatcher) == 0;
    if (!once || (s_Pipe[0] < 0 && !OpenPipe()))
        return false;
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

bool OnMainThread() {
    return PyThread_get_thread_ident() == s_MainThread;
}

TInterruptScope::TInterruptScope(TRunControl& control) {
    if (!OnMainThread())
        return;
    if (!s_bWatching)
        s_bWatching = StartWatcher();
    if (!s_bWatching)
        return;
    // The pipe stays the wakeup descriptor after the call, so that a call
    // sets it once (the signal module checks the descriptor with two system
    // calls each time) instead of twice. The watcher forwards every byte to
    // the descriptor set before, so that a program's own (an event loop's)
    // sees what it would have seen.
    if (const int previous = SetWakeupFd(s_Pipe[1]); previous != s_Pipe[1])
        s_iForward.store(previous);
    s_pCurrent.store(&control);
    m_bActive = true;
}

TInterruptScope::~TInterruptScope() {
    if (m_bActive)
        s_pCurrent.store(nullptr);
}
