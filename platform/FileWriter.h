#pragma once
// The one way the program writes a file: scripts, variables, the output
// pane, text and wave exports.
//
// What happens to the target depends on what it is, as careful editors and
// archivers do it:
// - a missing file or a regular file with one link, owned by us or by a
//   user we may give it to: the bytes go to a temporary file (mode 0600)
//   in the target's folder, which takes the old file's owner, group and
//   extended attributes (access control list, security label); Commit()
//   syncs it, gives it the old file's mode (a new file gets 0666 less the
//   umask), gives it a random name, renames it over the target and syncs
//   the folder.
//   Until then, and when anything fails, the target keeps its old content.
// - a symbolic link, a file with more than one hard link, a file whose
//   owner or extended attributes cannot be kept, or a file in a folder
//   where no temporary file can be made: the target is opened as given
//   (the kernel follows links, so its protections for shared folders
//   apply, and a dangling link creates its target), the new content is
//   completed beside it (in a temporary file, or in memory where none can
//   be made), and Commit() writes it over the old content in place, so
//   owner, group, mode, attributes and links stay. Before the first byte
//   changes, Commit() reserves the new size on the target's file system
//   (or, where that cannot be reserved, writes the part beyond the old
//   size first), so that a full disk, a quota or the file size limit
//   refuse the save with the old content whole; and it keeps a copy of
//   the old content beside the new one. The copy over the target holds
//   off the terminating signals (THeldTermination); if it fails all the
//   same, the old content is put back and the reason says so (or, when
//   even that fails, names the file that keeps it).
// - anything else (a device, a FIFO): written as it comes; a socket or a
//   folder is refused with the system's reason. The file that standard
//   output or standard error writes to (/dev/stdout) is written through
//   that descriptor, after what it already holds.
// An existing target that may not be written is never replaced either. The
// target is opened without waiting and judged by what the descriptor is,
// never by a look at its name beforehand, so a target swapped for a FIFO
// in between cannot hold the open. Two in-place saves of one file, from
// any processes, take turns (a lock on the file itself): one whole
// version wins. The new content waits in a file without a name (where the
// file system makes one), so a killed program leaves nothing behind; the
// old content's copy gets a name, synced with its folder, only while the
// target is overwritten, so that a power cut in the middle keeps it
// (".NAME.XXXXXX" beside the target). A record of it in the state folder
// (PrivateFolder.h, "in-place/") lets the next start of a program put the
// old content back (RecoverInterruptedSaves) when the writer was killed or
// the machine stopped before the save was done.
//
// A private file (WriteTarget::Private: the program's own state) is never
// written in place: an existing target must be a regular file of ours with
// one link (checked on a descriptor opened without following links), else
// the writer fails with EPERM; the new content (mode 0600) replaces the
// name by rename, which never follows a link either.
//
// Failures keep the errno of the first one; Reason() gives its text for the
// callers' messages ("Can not write x.wav: No space left on device").
//
// A writer is used by one thread at a time; different writers may live on
// different threads.
#include "platform/MemoryBudget.h"
#include "platform/RunControl.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

struct stat;
struct PendingTemporary;

// How a path is to be written: see above.
enum class WriteTarget { AsGiven, Private };

class FileWriter {
public:
    // Opens `path` for writing as described above. With a run control, every
    // Write polls it first, and Commit before it changes the target (also
    // after syncing the new file): a stop request throws RunStopped, and the
    // writer's destructor then removes what it made and leaves the target as
    // it was (a device or FIFO keeps what was already written to it). A FIFO
    // is waited for, in the open until a reader comes and in Write while its
    // reader does not read, polling the run control every 10 ms: a stop
    // request throws RunStopped there too (from the constructor, in the
    // open).
    explicit FileWriter(std::string path, TRunControl* control = nullptr,
                        WriteTarget kind = WriteTarget::AsGiven);
    // Writes to an open descriptor that stays open (standard output, say);
    // `name` is what messages call it.
    FileWriter(int fd, std::string name, TRunControl* control = nullptr);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // False when the target could not be opened (Reason() says why).
    bool IsOpen() const { return m_eMode != Mode::Failed; }
    // Appends bytes; false when this or an earlier step failed.
    bool Write(const void* data, std::size_t size);
    // True when every step succeeded and the target now holds the bytes. A
    // writer that is not committed never changes a regular target.
    bool Commit();

    // The errno of the first failure; 0 while there was none.
    int Error() const { return m_iError; }
    // The system's text for Error().
    std::string Reason() const;
    const std::string& Path() const { return m_sPath; }

private:
    enum class Mode {
        Failed,  // nothing to write to
        Replace, // temporary file renamed over the target
        InPlace, // content completed first, then written over the target
        Stream,  // written to the target as it comes
        Done,    // committed, or given up after a failure
    };

    // A file beside the target: the new content, or the old one's copy;
    // without a name until it needs one, where the file system allows.
    struct Temporary {
        int fd = -1;
        std::string name;                 // while it is ours to remove
        PendingTemporary* slot = nullptr; // its entry for the signal handler
    };
    // Bytes kept in a temporary file, or in memory (counted against the
    // memory budget) where none can be made.
    struct Staged {
        Temporary file;
        bool inMemory = false;
        BudgetString bytes;
        std::size_t size = 0;
    };

    void OpenAsGiven();
    void OpenPrivate();
    int OpenTarget();
    bool OpenTemporary(Temporary& temp);
    bool NameTemporary(Temporary& temp, bool recorded = false);
    bool OpenReplacement(const struct stat& target);
    bool Fail(int error);
    bool Stage(Staged& staged, const char* data, std::size_t size);
    bool WriteOut(int fd, const char* data, std::size_t size, off_t offset);
    bool CopyStaged(const Staged& from, std::size_t begin, int to, int (*hook)(std::size_t));
    bool CommitReplace();
    bool CommitInPlace();
    bool LockTarget();
    bool ReserveNewSize(off_t oldSize);
    bool KeepOldContent(off_t oldSize);
    bool MakeOldContentDurable();
    void OpenJournal(const std::string& copy);
    void CloseJournal();
    void ForgetInterruptedSaves(const struct stat& target);
    bool OverwriteInPlace();
    void PutOldContentBack();
    void Discard();

    std::string m_sPath;
    TRunControl* m_pControl;
    Mode m_eMode = Mode::Failed;
    int m_iTarget = -1; // the target, when it is written or kept open
    bool m_bOwnsTarget = true;
    mode_t m_iMode = 0; // what Replace gives the new file
    Staged m_New;       // the new content (Replace, InPlace)
    Staged m_Old;       // InPlace: the old content while it is overwritten
    int m_iError = 0;
    std::string m_sReason; // in place of the system's text for m_iError
    int m_iJournal = -1;   // InPlace: the record of the copy, locked while it runs
    std::string m_sJournal;
    PendingTemporary* m_pJournalSlot = nullptr;
};

// Removes every named temporary file that a writer of this process has made
// and not yet renamed or removed, however many writers there are.
// Async-signal-safe: meant for a handler of a signal that ends the process
// (it only reads atomics and calls unlink on paths kept in storage that is
// never freed).
void RemovePendingTemporary() noexcept;

// Puts back the old content of every in-place save that a program left
// unfinished (killed, or the machine stopped, during the copy over its
// target), as its record in the state folder says, and removes the kept
// copy and the record. A save that another process still runs, a target
// that is another file by now or a copy that is not whole is left alone
// (the record goes when it can never apply). Call it at start, before any
// save.
void RecoverInterruptedSaves() noexcept;

// For tests: called on the writing thread during every in-place copy over
// a target, after each piece, with the bytes copied so far. A nonzero
// result fails the copy with that errno, as a failed write would. Null
// (the default) calls nothing.
void SetInPlaceCopyHook(int (*hook)(std::size_t copied));
