/*
 * A one-slot mailbox feeds a single thread: Start puts a job into m_Pending under m_Mutex, and
 * Loop takes it out, draws it unlocked and hands the picture to m_Done. m_Changed works both ways,
 * waking Loop for a job or the exit and CancelAndWait once m_bBusy falls. A stop goes through
 * m_Control and ends the drawing as a RunStopped exception. Each job holds one pin on its samples,
 * given back where the job is replaced, cancelled or finished.
 */
#include "ui/signal/SpectrogramWorker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <vector>

#include "signal/Samples.h"

namespace {

// The test hooks' state, off in every normal run.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<bool> s_bHold{false};
std::atomic<bool> s_bHeld{false};
std::atomic<bool> s_bChangedWhileHeld{false};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

} // namespace

void TSpectrogramWorker::HoldPictures(bool hold) {
    // Cleared before the hold begins, so that a change seen in an earlier hold is not reported for
    // this one.
    if (hold)
        s_bChangedWhileHeld = false;
    s_bHold = hold;
}

bool TSpectrogramWorker::PictureHeld() {
    return s_bHeld;
}

bool TSpectrogramWorker::SamplesChangedWhileHeld() {
    return s_bChangedWhileHeld;
}

bool TSpectrogramWorker::Hold(const TSpectrogramRequest& request) {
    const std::vector<double> before(request.samples, request.samples + request.count);
    s_bHeld = true;
    while (s_bHold && !m_Control.StopRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s_bHeld = false;
    if (!std::equal(before.begin(), before.end(), request.samples))
        s_bChangedWhileHeld = true;
    return !m_Control.StopRequested();
}

TSpectrogramWorker::TSpectrogramWorker(Done done)
    : m_Done(std::move(done)), m_Thread([this] { Loop(); }) {}

TSpectrogramWorker::~TSpectrogramWorker() {
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_bExit = true;
        m_Control.RequestStop();
        if (m_Pending)
            UnpinSamples(const_cast<double*>(m_Pending->request.samples));
        m_Pending.reset();
    }
    m_Changed.notify_all();
    m_Thread.join();
}

void TSpectrogramWorker::Start(std::uint64_t id, const TSpectrogramRequest& request,
                               std::uint64_t generation) {
    // The new pin comes before the replaced job's is given back, so an array that both jobs use
    // stays pinned throughout.
    PinSamples(const_cast<double*>(request.samples));
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Pending)
            UnpinSamples(const_cast<double*>(m_Pending->request.samples));
        // Only the newest request waits: with job 5 drawing and 6 pending, a Start of 7 drops 6
        // undrawn and stops 5.
        m_Pending = TJob{id, request, generation};
        if (m_bBusy)
            m_Control.RequestStop();
    }
    m_Changed.notify_all();
}

void TSpectrogramWorker::CancelAndWait() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_Pending)
        UnpinSamples(const_cast<double*>(m_Pending->request.samples));
    m_Pending.reset();
    if (m_bBusy)
        m_Control.RequestStop();
    m_Changed.wait(lock, [this] { return !m_bBusy; });
}

void TSpectrogramWorker::Loop() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        m_Changed.wait(lock, [this] { return m_bExit || m_Pending.has_value(); });
        if (m_bExit)
            return;
        const TJob job = *m_Pending;
        m_Pending.reset();
        m_bBusy = true;
        // Cleared under the same lock that sets m_bBusy: a later Start or CancelAndWait finds the
        // worker busy, and its stop is not wiped out.
        m_Control.Clear();
        lock.unlock();
        Draw(job);
        UnpinSamples(const_cast<double*>(job.request.samples));
        lock.lock();
        m_bBusy = false;
        m_Changed.notify_all();
    }
}

void TSpectrogramWorker::Draw(const TJob& job) {
    const TSpectrogramRequest& r = job.request;
    try {
        if (s_bHold && !Hold(r))
            return;
        if (!m_pCells || m_lCellsGeneration != job.generation ||
            !m_pCells->Fits(r.samples, r.count, r.window)) {
            // The old cells go first, so that both sets never take up memory together.
            m_pCells.reset();
            m_pCells = std::make_unique<TSpectrogramCells>(r.samples, r.count, r.window);
            m_lCellsGeneration = job.generation;
        }
        auto picture =
            std::make_shared<TSpectrogramPicture>(DrawSpectrogram(r, &m_Control, m_pCells.get()));
        m_Done(job.id, std::move(picture));
    } catch (const RunStopped&) {
        // A newer request or a cancel: nothing to show.
    } catch (const std::bad_alloc&) {
        // Gives the cells' memory back; the null pointer makes the next Draw build them again.
        m_pCells.reset();
        m_Done(job.id, nullptr);
    }
}
