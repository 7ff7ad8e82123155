#pragma once
// SIGINT, SIGTERM and SIGHUP ask the run to stop instead of ending the
// process, so that tondra-run still writes its output and variables and
// leaves no temporary file behind. Only the first such signal is caught: a
// second one ends the process at once, as without the handler, after
// removing the temporary file of a save in progress. A signal
// that was ignored when the program started stays ignored.
//
// Main thread only, before the run starts.
class TRunControl;

void CatchStopSignals(TRunControl& control);

// The signal that asked to stop, or 0 when none came.
int StopSignal();
