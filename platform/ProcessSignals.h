#pragma once
// How the programs meet the process signals that concern their files. Call
// the installers from main, before any other thread starts.
//
// IgnoreWriteSignals: a closed pipe (SIGPIPE) or the file size limit
// (SIGXFSZ) would end the process in the middle of a write, without a word
// and leaving temporary files behind; ignored, the write fails with EPIPE or
// EFBIG and the normal error path reports it.
void IgnoreWriteSignals();

// RemoveTemporariesOnTermination: SIGINT, SIGTERM and SIGHUP remove the
// temporary files that writers have pending (RemovePendingTemporary) and
// then end the process with the signal's default action, as before. A
// signal that was ignored at start stays ignored. Async-signal-safe, so
// that a handler of the first such signal may arm the next one.
void RemoveTemporariesOnTermination();

// What the handler above does for `signal`, for other handlers that end
// the process: while a THeldTermination is alive, the signal is only noted
// and ends the process when the last one ends; otherwise the temporary
// files are removed and the process ends with the signal's default action
// at once. Async-signal-safe.
void RemoveTemporariesAndEnd(int signal) noexcept;

// Holds off the end that the signals above ask for while a piece of work
// must not be cut in the middle (the copy of an in-place save, which takes
// milliseconds): a signal that comes meanwhile ends the process right after
// the last holder is gone. Any thread; holders may overlap.
class THeldTermination {
public:
    THeldTermination() noexcept;
    ~THeldTermination();
    THeldTermination(const THeldTermination&) = delete;
    THeldTermination& operator=(const THeldTermination&) = delete;
};
