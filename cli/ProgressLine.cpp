/*
 * Runs a thread that wakes every 100 ms, reads the progress and redraws the line when its text has
 * changed. The destructor sets m_bDone, wakes the thread and joins it; the thread blanks the line
 * on its way out.
 */
#include "cli/ProgressLine.h"

#include "platform/RunControl.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

TProgressLine::TProgressLine(const TRunControl& control) : m_Control(control) {
    if (isatty(STDERR_FILENO))
        m_Thread = std::thread([this] { Update(); });
}

TProgressLine::~TProgressLine() {
    // The constructor starts no thread without a terminal.
    if (!m_Thread.joinable())
        return;
    {
        // Without the lock, the wake could fall between the thread's test of m_bDone and its wait,
        // and be lost.
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_bDone = true;
    }
    m_Wake.notify_one();
    m_Thread.join();
}

void TProgressLine::Update() {
    std::string shown;
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_Wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_bDone; })) {
        const TRunControl::Progress p = m_Control.GetProgress();
        if (p.statements == 0)
            continue;
        char line[96];
        // A negative fraction leaves the percentage out; 0.429 shows as 42%.
        if (p.fraction >= 0)
            std::snprintf(line, sizeof line, "statement %d of %d, %d%%", p.statement, p.statements,
                          static_cast<int>(p.fraction * 100));
        else
            std::snprintf(line, sizeof line, "statement %d of %d", p.statement, p.statements);
        if (line == shown)
            continue;
        // Pads with blanks over the end of a longer line shown before.
        std::fprintf(stderr, "\r%-*s", static_cast<int>(shown.size()), line);
        std::fflush(stderr);
        shown = line;
    }
    if (!shown.empty()) {
        // The second return puts the cursor back at the left edge for whatever is printed next.
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(shown.size()), "");
        std::fflush(stderr);
    }
}
