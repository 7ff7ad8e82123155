#pragma once
// Runs the windows' work on the session (a script, a library function, a
// wave file read or written) on a worker thread, one piece at a time, so
// that the windows repaint, show progress and can stop it while it works.
//
// The session belongs to the worker while a run is on, and to the window
// thread otherwise and while the worker waits in CallOnWindowThread: window
// code reads or changes the session only when SessionFree() says so. The
// run's owner disables whatever would touch the session on Started() and
// enables it again on Finished().
//
// Window thread only, except CallOnWindowThread (any thread).
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

#include "platform/RunControl.h"

class QThread;
class QTimer;
class TSession;

// The progress line of a run: "Statement 3 of 5", with ", 42 %" while a long
// operation reports its fraction; "Working" and "Working, 42 %" for work
// outside a script.
QString ProgressText(const TRunControl::Progress& progress);

class TBackgroundRun : public QObject {
    Q_OBJECT
public:
    explicit TBackgroundRun(TSession& session);
    // Stops a run that is still on and waits for it.
    ~TBackgroundRun() override;

    using Work = std::function<void()>;
    // Gets what ended the work: null when it returned, else the exception
    // it threw (RunStopped for a stop that a function honoured).
    using Done = std::function<void(std::exception_ptr error)>;

    // Clears the session's run control and starts `work` on the worker.
    // Once it has ended, `done` runs on the window thread, then Finished()
    // is sent. Returns false, starting nothing, while a run is on.
    bool Start(Work work, Done done);
    bool Busy() const { return m_pThread != nullptr; }
    bool SessionFree() const { return m_pThread == nullptr || m_bWorkerWaits; }
    // Asks the work to stop at its next poll; nothing when no run is on.
    void RequestStop();
    // Runs the event loop until no run is on (its done has run). The worker
    // may still call into the windows meanwhile.
    void WaitForEnd();

    // Runs `call` on the window thread: at once when called there, else
    // carried there and waited for, with the session handed to the window
    // thread for that time.
    void CallOnWindowThread(const std::function<void()>& call);

signals:
    void Started();
    // Every 100 ms while a run is on.
    void Progress(const QString& text);
    void Finished();

private:
    void WorkerEnded();

    TSession& m_Session;
    QThread* m_pThread = nullptr;
    Done m_Done;
    std::exception_ptr m_Error;
    QTimer* m_pProgressTimer;
    bool m_bWorkerWaits = false;
};
