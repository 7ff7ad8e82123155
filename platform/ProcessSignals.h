#pragma once
// How the programs meet the process signals that concern their files. Call
// these from main, before any other thread starts.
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
