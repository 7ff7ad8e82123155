#pragma once
// SIGINT, SIGTERM and SIGHUP ask the run to stop instead of ending the
// process, so that tondra-run still writes its output and variables and
// leaves no temporary file behind, while a TStopSignals is alive (the run).
// Only the first such signal is caught: a second one ends the process at
// once, as without the handler, after removing the temporary file of a
// save in progress. Before and after the run, and for a signal that comes
// while the run's control goes away, the signals take that same ending
// path (RemoveTemporariesAndEnd). A signal that was ignored when the
// program started stays ignored.
//
// Main thread only; one at a time, made after the run's control and gone
// before it.
class TRunControl;

class TStopSignals {
public:
    explicit TStopSignals(TRunControl& control);
    // The handler no longer reaches `control` once this returns.
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;
};

// The signal that asked to stop, or 0 when none came.
int StopSignal();
