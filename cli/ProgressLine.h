#pragma once
// tondra-run's --progress: one line on standard error, rewritten at most
// ten times a second while a run is on, saying which statement runs and,
// inside a long function, how much of it is done. Nothing happens when
// standard error is not a terminal.
//
// Constructed and destroyed by the main thread; its own thread only reads
// the run control's progress.
#include <condition_variable>
#include <mutex>
#include <thread>

class TRunControl;

class TProgressLine {
public:
    explicit TProgressLine(const TRunControl& control);
    // Stops updating and clears the line.
    ~TProgressLine();
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

private:
    void Update();

    const TRunControl& m_Control;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_bDone = false;
    std::thread m_Thread;
};
