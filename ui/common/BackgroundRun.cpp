/*
 * Runs one piece of work at a time on a worker thread and reports back on the window thread. Start
 * announces the run, then launches the thread; WorkerEnded cleans up, calls the done callback and
 * emits Finished. In between, a timer turns the session's progress into text, and
 * CallOnWindowThread lets the worker borrow the window thread.
 */
#include "ui/common/BackgroundRun.h"

#include "script/Session.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace {
constexpr int kProgressMs = 100;
} // namespace

// A negative fraction means no percentage. Rounding down keeps 100 % for the real end: 0.999 shows
// 99 %.
QString ProgressText(const TRunControl::Progress& progress) {
    QString text =
        progress.statements > 0
            ? QStringLiteral("Statement %1 of %2").arg(progress.statement).arg(progress.statements)
            : QStringLiteral("Working");
    if (progress.fraction >= 0.0)
        text +=
            QStringLiteral(", %1 %").arg(static_cast<int>(std::floor(progress.fraction * 100.0)));
    return text;
}

TBackgroundRun::TBackgroundRun(TSession& session)
    : m_Session(session), m_pProgressTimer(new QTimer(this)) {
    m_pProgressTimer->setInterval(kProgressMs);
    connect(m_pProgressTimer, &QTimer::timeout, this,
            [this] { emit Progress(ProgressText(m_Session.Control.GetProgress())); });
}

// The done callback still runs here, because WaitForEnd returns on Finished, which comes after it.
TBackgroundRun::~TBackgroundRun() {
    RequestStop();
    WaitForEnd();
}

bool TBackgroundRun::Start(Work work, Done done) {
    if (Busy())
        return false;
    m_Session.Control.Clear();
    m_Done = std::move(done);
    m_Error = nullptr;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Before the worker exists, so that what the windows do while they
    // disable their controls (a cell editor applying its text) still finds
    // the session free.
    emit Started();
    m_pThread = QThread::create([this, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // Written on the worker and read in WorkerEnded after wait(), so it needs no lock.
            m_Error = std::current_exception();
        }
    });
    // Sent from the worker, received here on the window thread.
    connect(m_pThread, &QThread::finished, this, &TBackgroundRun::WorkerEnded);
    emit Progress(ProgressText(m_Session.Control.GetProgress()));
    m_pProgressTimer->start();
    m_pThread->start();
    return true;
}

void TBackgroundRun::RequestStop() {
    if (Busy())
        m_Session.Control.RequestStop();
}

void TBackgroundRun::WaitForEnd() {
    if (!Busy())
        return;
    // A nested loop instead of a blocking wait: WorkerEnded and the worker's CallOnWindowThread
    // calls need this thread to handle events.
    QEventLoop loop;
    connect(this, &TBackgroundRun::Finished, &loop, &QEventLoop::quit);
    loop.exec();
}

void TBackgroundRun::CallOnWindowThread(const std::function<void()>& call) {
    // A blocking queued call to the own thread would deadlock.
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    // What the call throws is carried back to the worker, never into Qt.
    std::exception_ptr error;
    // The lambda may hold references to locals, since the worker blocks until it has run.
    QMetaObject::invokeMethod(
        this,
        [this, &call, &error] {
            m_bWorkerWaits = true;
            try {
                call();
            } catch (...) {
                error = std::current_exception();
            }
            m_bWorkerWaits = false;
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

void TBackgroundRun::WorkerEnded() {
    m_pThread->wait();
    delete m_pThread;
    m_pThread = nullptr;
    m_pProgressTimer->stop();
    QApplication::restoreOverrideCursor();
    // Moved out before the call, so a callback that starts another run does not overwrite itself
    // or its error.
    Done done = std::move(m_Done);
    m_Done = nullptr;
    std::exception_ptr error = std::exchange(m_Error, nullptr);
    if (done)
        done(error);
    emit Finished();
}
