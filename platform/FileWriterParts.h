#pragma once
// What the parts of the file writer share (FileWriter.cpp opens and checks
// the target, FileWriterStage.cpp keeps temporary files and staged bytes,
// FileWriterReplace.cpp renames a new file over the target,
// FileWriterInPlace.cpp writes over it in place). Not for other users.
#include <atomic>
#include <climits>
#include <cstddef>
#include <string>
#include <sys/types.h>

// Bytes handed to the system in one call, and between two polls of the run
// control.
inline constexpr std::size_t kWriterPieceBytes = std::size_t{1} << 20;

// How long a FIFO or another writer's lock is waited for between two polls
// of the run control.
inline constexpr int kWriterWaitMilliseconds = 10;

// A temporary file that a signal handler may have to remove. A slot is
// claimed by one writer, filled, and only then marked pending; the handler
// reads pending slots only, so it never sees a path being written.
struct PendingTemporary {
    enum State : int { kFree, kClaimed, kPending };
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

// A free slot, claimed for the caller; null when memory for one is lacking.
PendingTemporary* ClaimPendingSlot();
// Frees the slot, if any, and forgets it.
void ReleasePendingSlot(PendingTemporary*& slot);

// The folder part of `path` with its slash ("" for a bare name).
std::string FolderOf(const std::string& path);
// Syncs the folder that holds `path`, where the file system allows.
void SyncFolder(const std::string& path);

// The mode a new file gets from an ordinary open: 0666 less the umask.
mode_t NewFileMode();
