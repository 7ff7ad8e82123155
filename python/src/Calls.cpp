#include "Calls.h"

#include <chrono>
#include <condition_variable>
#include <cxxabi.h>
#include <mutex>
#include <new>
#include <optional>
#include <pthread.h>
#include <thread>
#include <unordered_set>

#include "Errors.h"
#include "UserMessages.h"
#include "platform/RunControl.h"
#include "wave/WaveError.h"

namespace py = pybind11;

namespace {

// How long the exit hook waits for calls under way after asking them to stop.
constexpr auto kExitWait = std::chrono::seconds(5);

// The calls under way, for the exit hook. Made once and never destroyed:
// threads that outlive the interpreter may still count themselves out.
struct TCalls {
    std::mutex mutex;
    std::condition_variable left;
    std::unordered_set<TRunControl*> running;
    bool exiting = false;
};

TCalls& Calls() {
    static TCalls* calls = new TCalls;
    return *calls;
}

[[noreturn]] void WaitForTheEnd() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// A forked child has only the thread that forked: the calls of the others
// never come back, and the lock may have been held by one of them.
void ForgetCallsInChild() {
    TCalls& calls = Calls();
    new (&calls.mutex) std::mutex;
    new (&calls.left) std::condition_variable;
    calls.running.clear();
}

// On the main thread, which Python never ends.
void AtExit() {
    TCalls& calls = Calls();
    const py::gil_scoped_release release;
    std::unique_lock lock(calls.mutex);
    calls.exiting = true;
    for (TRunControl* control : calls.running)
        control->RequestStop();
    calls.left.wait_for(lock, kExitWait, [&] { return calls.running.empty(); });
}

} // namespace

namespace calls_detail {

PyThreadState* Enter(TRunControl& control) {
    TCalls& calls = Calls();
    {
        const std::lock_guard lock(calls.mutex);
        if (!calls.exiting) {
            calls.running.insert(&control);
            return PyEval_SaveThread();
        }
    }
    RaiseTondraError("The interpreter is exiting");
}

void Leave(PyThreadState* state, TRunControl& control) {
    TCalls& calls = Calls();
    {
        const std::lock_guard lock(calls.mutex);
        calls.running.erase(&control);
    }
    calls.left.notify_all();
    Restore(state);
}

void Restore(PyThreadState* state) {
    TCalls& calls = Calls();
    bool exiting = false;
    {
        const std::lock_guard lock(calls.mutex);
        exiting = calls.exiting;
    }
    // The main thread runs the exit (and atexit handlers after this one).
    if (exiting && !OnMainThread())
        WaitForTheEnd();
    try {
        PyEval_RestoreThread(state);
    } catch (abi::__forced_unwind&) {
        // Python ends a thread that wants the GIL after finalization began
        // by unwinding it; the frames above hold Python objects.
        WaitForTheEnd();
    }
}

} // namespace calls_detail

void InitCalls(py::module_& module) {
    static const bool once = pthread_atfork(nullptr, nullptr, ForgetCallsInChild) == 0;
    static_cast<void>(once);
    module.def("_at_exit", &AtExit);
    py::module_::import("atexit").attr("register")(module.attr("_at_exit"));
}

void RunWaveTransfer(TRunControl& control, int channel, const std::function<void()>& transfer) {
    BeginUserMessages(channel);
    control.Clear();
    bool stopped = false;
    std::optional<TWaveError> failure;
    RunWithoutGil(control, [&] {
        try {
            transfer();
        } catch (const RunStopped&) {
            stopped = true;
        } catch (const TWaveError& e) {
            failure = e;
        }
    });
    if (stopped)
        RaiseWaveError("Stopped");
    if (failure)
        RaiseWaveError(failure->what(), failure->SystemError(), failure->FileName());
}
