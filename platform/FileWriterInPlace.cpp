// Writing over the target in place (links, several hard links, an owner or
// attributes a new file could not keep): one writer of the file at a time,
// the new size reserved first, the old content kept and made durable, the
// copy held against termination signals, and the old content put back when
// the copy fails.
#include "platform/FileWriter.h"
#include "platform/FileWriterParts.h"
#include "platform/ProcessSignals.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int (*)(std::size_t)> s_pCopyHook{nullptr};

} // namespace

bool FileWriter::CommitInPlace() {
    PollRun(m_pControl, 0, 0);
    if (!LockTarget())
        return false;
    // The size after the lock: an earlier writer may have changed it.
    struct stat target;
    if (fstat(m_iTarget, &target) != 0)
        return Fail(errno);
    ForgetInterruptedSaves(target);
    if (!ReserveNewSize(target.st_size) || !KeepOldContent(target.st_size) ||
        !MakeOldContentDurable())
        return false;
    // Keeping the old content of a large file takes long too.
    PollRun(m_pControl, 0, 0);
    {
        const THeldTermination held;
        if (!OverwriteInPlace()) {
            PutOldContentBack();
            return false;
        }
    }
    const int fd = m_iTarget;
    m_iTarget = -1;
    return close(fd) == 0 || Fail(errno);
}

// Waits for the other writers of the same file (through any link, in any
// process) to finish, polling the run control. The lock goes with the
// descriptor. A file system without locks lets the save go on unlocked.
bool FileWriter::LockTarget() {
    for (;;) {
        if (flock(m_iTarget, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP || Fail(errno);
        PollRun(m_pControl, 0, 0);
        poll(nullptr, 0, kWriterWaitMilliseconds);
    }
}

// Takes the blocks of the new size before the first byte of the target
// changes, so that the copy cannot run out of room. The reservation keeps
// the old size, so readers see the old content meanwhile. Where the file
// system cannot reserve, the part of the new content beyond the old size is
// written first, which takes the same blocks. On a refusal, what was taken
// or written beyond the old end goes again; shrinking an open file back to
// its size fails only with an I/O error, which the reason then tells.
bool FileWriter::ReserveNewSize(off_t oldSize) {
    const auto newSize = static_cast<off_t>(m_New.size);
    if (newSize == 0 || fallocate(m_iTarget, FALLOC_FL_KEEP_SIZE, 0, newSize) == 0)
        return true;
    if (errno == EOPNOTSUPP || errno == ENOSYS) {
        if (newSize <= oldSize ||
            CopyStaged(m_New, static_cast<std::size_t>(oldSize), m_iTarget, nullptr))
            return true;
    } else {
        Fail(errno);
    }
    if (ftruncate(m_iTarget, oldSize) != 0)
        m_sReason = Reason() + "; the old content may be followed by zeros or new bytes";
    return false;
}

// The old content, beside the target or in memory, for PutOldContentBack.
// A target that we may write but not read keeps no copy.
bool FileWriter::KeepOldContent(off_t oldSize) {
    // Read through the same file, not its name, which might meanwhile name
    // another.
    const std::string self = "/proc/self/fd/" + std::to_string(m_iTarget);
    const int source = open(self.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return errno == EACCES || Fail(errno);
    m_Old.inMemory = !OpenTemporary(m_Old.file);
    std::vector<char> buffer(kWriterPieceBytes);
    for (off_t offset = 0; offset < oldSize;) {
        const ssize_t got = pread(source, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail(errno);
        if (got <= 0)
            break;
        // A folder that fills up while the copy is made: memory takes it.
        if (!Stage(m_Old, buffer.data(), static_cast<std::size_t>(got)) &&
            (m_iError == ENOSPC || m_iError == EDQUOT) && !m_Old.inMemory) {
            m_iError = 0;
            m_Old.inMemory = true;
            m_Old.size = 0;
            offset = 0;
            continue;
        }
        if (m_iError != 0)
            break;
        offset += got;
    }
    close(source);
    return m_iError == 0;
}

// The copy of the old content on disk, with a name in a synced folder and
// a record that names it, before the first byte of the target changes: a
// kill or a power cut during the copy over the target leaves it beside the
// target, and the next start puts it back. A copy that cannot be named
// still serves PutOldContentBack.
bool FileWriter::MakeOldContentDurable() {
    if (m_Old.inMemory || m_Old.file.fd < 0)
        return true;
    if (fsync(m_Old.file.fd) != 0)
        return Fail(errno);
    const int error = m_iError;
    if (NameTemporary(m_Old.file, true))
        SyncFolder(m_Old.file.name);
    m_iError = error;
    return true;
}

bool FileWriter::OverwriteInPlace() {
    return CopyStaged(m_New, 0, m_iTarget, s_pCopyHook.load()) &&
           (ftruncate(m_iTarget, static_cast<off_t>(m_New.size)) == 0 || Fail(errno)) &&
           (fsync(m_iTarget) == 0 || Fail(errno));
}

// After a failed copy: the old content goes back over whatever the copy
// left. The reason tells which way it ended.
void FileWriter::PutOldContentBack() {
    const std::string reason = Reason();
    const int error = m_iError;
    m_iError = 0;
    const bool kept = m_Old.inMemory || m_Old.file.fd >= 0;
    const bool back = kept && CopyStaged(m_Old, 0, m_iTarget, nullptr) &&
                      (ftruncate(m_iTarget, static_cast<off_t>(m_Old.size)) == 0 || Fail(errno)) &&
                      (fsync(m_iTarget) == 0 || Fail(errno));
    m_iError = 0;
    if (back) {
        m_sReason = reason + "; the old content was put back";
    } else if (kept && !m_Old.inMemory && NameTemporary(m_Old.file)) {
        // Kept where it is, and said where.
        m_sReason =
            reason + "; the old content could not be put back and is kept in " + m_Old.file.name;
        m_Old.file.name.clear();
        ReleasePendingSlot(m_Old.file.slot);
    } else {
        m_sReason = reason + "; the old content could not be put back";
    }
    m_iError = error;
}

void SetInPlaceCopyHook(int (*hook)(std::size_t copied)) {
    s_pCopyHook.store(hook);
}
