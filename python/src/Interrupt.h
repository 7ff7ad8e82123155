#pragma once
// Ctrl+C during a long call: Python runs its signal handlers on the main
// thread only, between two bytecodes, which never come while the main thread
// works in the core with the GIL released. So while a call runs on the main
// thread, the signal module's wakeup descriptor is pointed at a pipe that a
// watcher thread reads: SIGINT makes it ask the run control to stop, as the
// Stop button does, and every byte read goes on to the descriptor that was
// set before (an event loop's, say). After the call, PyErr_CheckSignals runs
// the Python handler, which raises KeyboardInterrupt.
//
// Calls on other threads cannot get a KeyboardInterrupt from Python; there
// the scope does nothing (Session.stop() reaches them from any thread).
//
// Construct and destroy with the GIL held, on the thread that runs the call.
class TRunControl;

class TInterruptScope {
public:
    explicit TInterruptScope(TRunControl& control);
    ~TInterruptScope();
    TInterruptScope(const TInterruptScope&) = delete;
    TInterruptScope& operator=(const TInterruptScope&) = delete;

private:
    bool m_bActive = false;
};

// Remembers the main thread; once, when the module is imported on it.
void InitInterrupts();
// True on Python's main thread.
bool OnMainThread();
