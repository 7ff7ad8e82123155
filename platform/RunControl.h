#pragma once
// Stop requests and progress of one run.
//
// The thread that runs a script or a function polls; any other thread (the
// window thread, a timer) may ask it to stop and read how far it is.
// RequestStop is lock-free and async-signal-safe, so a signal handler may
// call it too. A stop is honoured at the next poll: between statements, and
// inside long loops at least every few tens of milliseconds of work. The
// poll throws RunStopped; whatever the stopped work was computing is left
// as it was before it started.
#include <atomic>
#include <cstdint>
#include <stdexcept>

// What a poll throws once a stop was requested. It ends a script run like a
// platform error, with the line "Stopped" in the output.
class RunStopped : public std::runtime_error {
public:
    RunStopped() : std::runtime_error("Stopped") {}
};

class TRunControl {
public:
    // Any thread.
    void RequestStop() noexcept { m_bStop.store(true, std::memory_order_relaxed); }
    bool StopRequested() const noexcept { return m_bStop.load(std::memory_order_relaxed); }

    // The run's owner, before the run starts: no stop pending, no progress.
    void Clear() noexcept;

    // The run's thread. Statement k (counted from 1) of n is starting; the
    // fraction of a long operation is reset.
    void SetStatement(int k, int n) noexcept;
    // The run's thread, from inside long work: `done` of `total` units are
    // done. Throws RunStopped when a stop was requested.
    void Poll(int64_t done, int64_t total);
    // The run's thread: throws RunStopped when a stop was requested.
    void CheckStop() const {
        if (StopRequested())
            throw RunStopped();
    }

    // Any thread: a snapshot of the progress. `fraction` is below 0 while no
    // long operation reported any.
    struct Progress {
        int statement = 0;
        int statements = 0;
        double fraction = -1.0;
    };
    Progress GetProgress() const noexcept;

private:
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_iStatement{0};
    std::atomic<int> m_iStatements{0};
    std::atomic<double> m_dFraction{-1.0};
};

// Work on files goes in pieces of this many samples, frames or bytes: each
// piece is one poll, and what a piece needs aside is bounded by it whatever
// the size of the file.
constexpr int kWorkPiece = 1 << 16;

// Polls `control` when there is one: the form long loops use, so that work
// started without a run (tests, the signal window's own paths) never stops.
inline void PollRun(TRunControl* control, int64_t done, int64_t total) {
    if (control != nullptr)
        control->Poll(done, total);
}
