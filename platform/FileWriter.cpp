// Opening and checking the target, and what every kind of target shares:
// writing, committing by kind, failures and cleaning up. The kinds' own
// work is in FileWriterStage.cpp (temporaries, staged bytes),
// FileWriterReplace.cpp and FileWriterInPlace.cpp.
#include "platform/FileWriter.h"
#include "platform/FileWriterParts.h"

#include "platform/RunControl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

FileWriter::FileWriter(std::string path, TRunControl* control, WriteTarget kind)
    : m_sPath(std::move(path)), m_pControl(control) {
    if (m_sPath.empty()) {
        Fail(ENOENT);
        return;
    }
    if (m_sPath.back() == '/') {
        Fail(EISDIR);
        return;
    }
    if (kind == WriteTarget::Private)
        OpenPrivate();
    else
        OpenAsGiven();
}

FileWriter::FileWriter(int fd, std::string name, TRunControl* control)
    : m_sPath(std::move(name)), m_pControl(control), m_eMode(Mode::Stream), m_iTarget(fd),
      m_bOwnsTarget(false) {}

FileWriter::~FileWriter() {
    Discard();
}

void FileWriter::OpenAsGiven() {
    struct stat entry;
    if (lstat(m_sPath.c_str(), &entry) != 0) {
        if (errno != ENOENT || !OpenTemporary(m_New.file)) {
            Fail(errno);
            return;
        }
        // A new file appears only once it is complete.
        m_iMode = NewFileMode();
        m_eMode = Mode::Replace;
        return;
    }
    // Opened as an ordinary write opens it, following links, only without
    // truncating (a regular file keeps its old content until Commit).
    m_iTarget = OpenTarget();
    struct stat target;
    if (m_iTarget < 0 || fstat(m_iTarget, &target) != 0) {
        Fail(errno);
        // The system's "No such device or address" for a socket says little.
        if (errno == ENXIO && stat(m_sPath.c_str(), &target) == 0 && S_ISSOCK(target.st_mode))
            m_sReason = "It is a socket, not a file";
        return;
    }
    if (!S_ISREG(target.st_mode)) {
        m_eMode = Mode::Stream;
        return;
    }
    // The file our standard output or error already writes to, as
    // /dev/stdout names it: continued where they are, not overwritten.
    for (int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat standard;
        if (fstat(stream, &standard) == 0 && standard.st_dev == target.st_dev &&
            standard.st_ino == target.st_ino) {
            close(m_iTarget);
            m_iTarget = stream;
            m_bOwnsTarget = false;
            m_eMode = Mode::Stream;
            return;
        }
    }
    if (!S_ISLNK(entry.st_mode) && target.st_nlink == 1 && OpenReplacement(target))
        return;
    // Whatever temporary file was made holds the new content until it is
    // complete; without one it is kept in memory.
    m_New.inMemory = m_New.file.fd < 0 && !OpenTemporary(m_New.file);
    m_eMode = Mode::InPlace;
}

// The program's own file: a missing one, or a regular file of ours with one
// link, looked at through a descriptor that followed no link and waits for
// nothing.
void FileWriter::OpenPrivate() {
    const int fd = open(m_sPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) {
        Fail(errno == ELOOP ? EPERM : errno);
        if (errno == ELOOP)
            m_sReason = "It is a symbolic link, not a file of this user";
        return;
    }
    if (fd >= 0) {
        struct stat target;
        const bool ours = fstat(fd, &target) == 0 && S_ISREG(target.st_mode) &&
                          target.st_uid == geteuid() && target.st_nlink == 1;
        close(fd);
        if (!ours) {
            Fail(EPERM);
            m_sReason = "It is not a regular file of this user";
            return;
        }
    }
    if (!OpenTemporary(m_New.file)) {
        Fail(errno);
        return;
    }
    m_iMode = 0600;
    m_eMode = Mode::Replace;
}

// Opened without waiting, so that neither a FIFO without a reader nor a
// device that waits (a line without carrier) holds the open, whatever the
// name meanwhile became: the descriptor then says what it is. A FIFO stays
// non-blocking, so that a stop request reaches a write that waits for its
// reader, and is tried again, polling the run control, until a reader
// comes; anything else writes as it always does.
int FileWriter::OpenTarget() {
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    for (;;) {
        const int fd = open(m_sPath.c_str(), flags | O_CREAT, 0666);
        struct stat opened;
        if (fd >= 0) {
            if (fstat(fd, &opened) == 0 && !S_ISFIFO(opened.st_mode))
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        // No reader yet, or a socket: only a FIFO is waited for.
        if (errno != ENXIO)
            return -1;
        if (stat(m_sPath.c_str(), &opened) != 0 || !S_ISFIFO(opened.st_mode)) {
            errno = ENXIO;
            return -1;
        }
        PollRun(m_pControl, 0, 0);
        poll(nullptr, 0, kWriterWaitMilliseconds);
    }
}

bool FileWriter::Fail(int error) {
    if (m_iError == 0)
        m_iError = error != 0 ? error : EIO;
    return false;
}

bool FileWriter::Write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    do {
        PollRun(m_pControl, 0, 0);
        if (m_iError != 0 || m_eMode == Mode::Failed || m_eMode == Mode::Done)
            return false;
        const std::size_t n = std::min(size, kWriterPieceBytes);
        if (m_eMode == Mode::Stream)
            WriteOut(m_iTarget, bytes, n, -1);
        else
            Stage(m_New, bytes, n);
        bytes += n;
        size -= n;
    } while (size > 0);
    return m_iError == 0;
}

bool FileWriter::Commit() {
    bool ok = false;
    if (m_iError == 0) {
        switch (m_eMode) {
        case Mode::Replace:
            ok = CommitReplace();
            break;
        case Mode::InPlace:
            ok = CommitInPlace();
            break;
        case Mode::Stream:
            ok = !m_bOwnsTarget || close(m_iTarget) == 0 || Fail(errno);
            m_iTarget = -1;
            break;
        case Mode::Failed:
        case Mode::Done:
            break;
        }
    }
    Discard();
    return ok && m_iError == 0;
}

void FileWriter::Discard() {
    for (Staged* staged : {&m_New, &m_Old}) {
        Temporary& temp = staged->file;
        if (temp.fd >= 0)
            close(temp.fd);
        temp.fd = -1;
        if (!temp.name.empty())
            unlink(temp.name.c_str());
        temp.name.clear();
        ReleasePendingSlot(temp.slot);
        BudgetString().swap(staged->bytes);
    }
    // The record of an in-place save goes once its copy is gone.
    CloseJournal();
    if (m_iTarget >= 0 && m_bOwnsTarget)
        close(m_iTarget);
    m_iTarget = -1;
    if (m_eMode != Mode::Failed)
        m_eMode = Mode::Done;
}

std::string FileWriter::Reason() const {
    if (!m_sReason.empty())
        return m_sReason;
    char buffer[256];
    return strerror_r(m_iError, buffer, sizeof buffer);
}
