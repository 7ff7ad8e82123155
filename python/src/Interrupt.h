#pragma once
// Ctrl+C during a long call: Python runs its signal handlers on the main
// thread only, between two bytecodes, which never come while the main thread
// works in the core with the GIL released. So while a call runs on the main
// thread, the process's SIGINT handler is one of ours that asks the call's
// run control to stop, as the Stop button does, and then runs the handler it
// replaced (Python's, which notes the signal and writes the wakeup
// descriptor as ever); after the call Python's is back. No descriptor and no
// thread is involved, so nothing a program does to its descriptors
// (os.closerange, say) can break it. After the call, PyErr_CheckSignals runs
// the Python handler, which raises KeyboardInterrupt.
//
// A SIGINT that is ignored or has its default action keeps it. Calls on
// other threads cannot get a KeyboardInterrupt from Python; there the scope
// does nothing (Session.stop() reaches them from any thread).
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
