#include "platform/FileWriter.h"

#include "platform/ProcessSignals.h"
#include "platform/RunControl.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

namespace {

// Bytes handed to the system in one call, and between two polls of the run
// control.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// How long a FIFO is waited for between two polls of the run control.
constexpr int kWaitMilliseconds = 10;

// The temporary files a signal handler may have to remove. A slot is
// claimed by one writer, filled, and only then marked pending; the handler
// reads pending slots only, so it never sees a path being written.
enum SlotState : int { kFree, kClaimed, kPending };
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free flags");

struct PendingTemporary {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

constexpr int kSlots = 16;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
PendingTemporary g_Pending[kSlots];

int ClaimSlot() {
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (g_Pending[i].state.compare_exchange_strong(expected, kClaimed))
            return i;
    }
    return -1;
}

void ReleaseSlot(int& slot) {
    if (slot >= 0)
        g_Pending[slot].state.store(kFree);
    slot = -1;
}

// The mode a new file gets from an ordinary open: 0666 less the umask. The
// umask is read without changing it where the system tells it, since
// changing it would race with other threads creating files.
mode_t NewFileMode() {
    mode_t mask = 022;
    bool known = false;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (!known && std::fgets(line, sizeof line, status) != nullptr) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = value;
                known = true;
            }
        }
        std::fclose(status);
    }
    if (!known) {
        mask = umask(022);
        umask(mask);
    }
    return 0666 & ~mask;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Gives `to` every extended attribute of `from` (among them the access
// control list and the security label). False when one cannot be set.
bool CopyExtendedAttributes(int from, int to) {
    const ssize_t listBytes = flistxattr(from, nullptr, 0);
    if (listBytes <= 0)
        return listBytes == 0 || errno == ENOTSUP;
    std::vector<char> names(static_cast<std::size_t>(listBytes));
    const ssize_t got = flistxattr(from, names.data(), names.size());
    if (got < 0)
        return false;
    std::vector<char> value;
    for (const char* name = names.data(); name < names.data() + got;
         name += std::strlen(name) + 1) {
        const ssize_t valueBytes = fgetxattr(from, name, nullptr, 0);
        if (valueBytes < 0)
            return false;
        value.resize(static_cast<std::size_t>(valueBytes));
        const ssize_t read = fgetxattr(from, name, value.data(), value.size());
        if (read < 0 || fsetxattr(to, name, value.data(), static_cast<std::size_t>(read), 0) != 0)
            return false;
    }
    return true;
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int (*)(std::size_t)> s_pCopyHook{nullptr};

void SyncFolder(const std::string& path) {
    const std::string folder = FolderOf(path);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The rename is done and cannot be taken back: a folder that cannot be
    // synced (some file systems refuse) only makes it less durable.
    fsync(fd);
    close(fd);
}

} // namespace

FileWriter::FileWriter(std::string path, TRunControl* control)
    : m_sPath(std::move(path)), m_pControl(control) {
    if (m_sPath.empty()) {
        Fail(ENOENT);
        return;
    }
    if (m_sPath.back() == '/') {
        Fail(EISDIR);
        return;
    }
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
    // truncating (a regular file keeps its old content until Commit), and
    // without waiting (FIFOs and devices).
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
        // A FIFO stays non-blocking, so that a stop request reaches a write
        // that waits for its reader; a device writes as it always does.
        if (!S_ISFIFO(target.st_mode))
            fcntl(m_iTarget, F_SETFL, fcntl(m_iTarget, F_GETFL) & ~O_NONBLOCK);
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

FileWriter::FileWriter(int fd, std::string name, TRunControl* control)
    : m_sPath(std::move(name)), m_pControl(control), m_eMode(Mode::Stream), m_iTarget(fd),
      m_bOwnsTarget(false) {}

FileWriter::~FileWriter() {
    Discard();
}

// A FIFO without a reader holds an ordinary open until one comes, and a
// device may hold it too (a line without carrier): those are opened without
// waiting, and a FIFO is tried again, polling the run control, until a
// reader comes.
int FileWriter::OpenTarget() {
    struct stat followed;
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
    if (stat(m_sPath.c_str(), &followed) != 0 ||
        !(S_ISFIFO(followed.st_mode) || S_ISCHR(followed.st_mode)))
        return open(m_sPath.c_str(), flags | O_CREAT, 0666);
    for (;;) {
        const int fd = open(m_sPath.c_str(), flags | O_NONBLOCK);
        if (fd >= 0 || errno != ENXIO || !S_ISFIFO(followed.st_mode))
            return fd;
        PollRun(m_pControl, 0, 0);
        poll(nullptr, 0, kWaitMilliseconds);
        if (stat(m_sPath.c_str(), &followed) != 0 || !S_ISFIFO(followed.st_mode)) {
            errno = ENXIO;
            return -1;
        }
    }
}

bool FileWriter::OpenTemporary(Temporary& temp) {
    const std::string folder = FolderOf(m_sPath);
    // A short piece of the name keeps the temporary name within the limit of
    // the file system however long the target's name is.
    std::string pattern = folder + "." + m_sPath.substr(folder.size(), 64) + ".XXXXXX";
    temp.slot = pattern.size() < PATH_MAX ? ClaimSlot() : -1;
    char* name = pattern.data();
    if (temp.slot >= 0) {
        name = g_Pending[temp.slot].path;
        std::memcpy(name, pattern.c_str(), pattern.size() + 1);
    }
    temp.fd = mkostemp(name, O_CLOEXEC);
    if (temp.fd < 0) {
        const int error = errno;
        ReleaseSlot(temp.slot);
        errno = error;
        return false;
    }
    temp.name = name;
    if (temp.slot >= 0)
        g_Pending[temp.slot].state.store(kPending);
    return true;
}

bool FileWriter::OpenReplacement(const struct stat& target) {
    if (!OpenTemporary(m_New.file))
        return false;
    struct stat temp;
    if (fstat(m_New.file.fd, &temp) != 0)
        return false;
    if ((temp.st_uid != target.st_uid || temp.st_gid != target.st_gid) &&
        fchown(m_New.file.fd, target.st_uid, target.st_gid) != 0)
        return false;
    if (!CopyExtendedAttributes(m_iTarget, m_New.file.fd))
        return false;
    m_iMode = target.st_mode & 07777;
    m_eMode = Mode::Replace;
    return true;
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
        const std::size_t n = std::min(size, kPieceBytes);
        if (m_eMode == Mode::Stream)
            WriteOut(m_iTarget, bytes, n, -1);
        else
            Stage(m_New, bytes, n);
        bytes += n;
        size -= n;
    } while (size > 0);
    return m_iError == 0;
}

bool FileWriter::Stage(Staged& staged, const char* data, std::size_t size) {
    if (staged.inMemory)
        staged.bytes.append(data, size);
    else if (!WriteOut(staged.file.fd, data, size, -1))
        return false;
    staged.size += size;
    return true;
}

// Writes at `offset`, or where the descriptor stands when it is negative.
bool FileWriter::WriteOut(int fd, const char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t written = offset < 0 ? write(fd, data, size) : pwrite(fd, data, size, offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN) {
            // A FIFO whose reader is slow, or gone to do other work.
            pollfd ready = {fd, POLLOUT, 0};
            poll(&ready, 1, kWaitMilliseconds);
            PollRun(m_pControl, 0, 0);
            continue;
        }
        if (written <= 0)
            return Fail(written < 0 ? errno : EIO);
        data += written;
        size -= static_cast<std::size_t>(written);
        if (offset >= 0)
            offset += written;
    }
    return true;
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

bool FileWriter::CommitReplace() {
    const int temp = m_New.file.fd;
    if (fsync(temp) != 0 || fchmod(temp, m_iMode) != 0)
        return Fail(errno);
    // Syncing a large file takes long; a stop that came meanwhile still
    // keeps the old file.
    PollRun(m_pControl, 0, 0);
    if (rename(m_New.file.name.c_str(), m_sPath.c_str()) != 0) {
        // A folder that lets us add files but not replace this one (sticky,
        // and the file is another user's): the old file takes the content.
        const int error = errno;
        if (m_iTarget >= 0 && (error == EPERM || error == EACCES || error == EBUSY))
            return CommitInPlace();
        return Fail(error);
    }
    // The name is the target's now; nothing is left to remove.
    m_New.file.name.clear();
    ReleaseSlot(m_New.file.slot);
    m_New.file.fd = -1;
    if (close(temp) != 0)
        return Fail(errno);
    SyncFolder(m_sPath);
    return true;
}

bool FileWriter::CommitInPlace() {
    PollRun(m_pControl, 0, 0);
    struct stat target;
    if (fstat(m_iTarget, &target) != 0)
        return Fail(errno);
    if (!ReserveNewSize(target.st_size) || !KeepOldContent(target.st_size))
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
            CopyStaged(m_New, static_cast<std::size_t>(oldSize), m_iTarget, false))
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
    std::vector<char> buffer(kPieceBytes);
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

bool FileWriter::OverwriteInPlace() {
    return CopyStaged(m_New, 0, m_iTarget, true) &&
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
    const bool back = kept && CopyStaged(m_Old, 0, m_iTarget, false) &&
                      (ftruncate(m_iTarget, static_cast<off_t>(m_Old.size)) == 0 || Fail(errno)) &&
                      (fsync(m_iTarget) == 0 || Fail(errno));
    m_iError = error;
    if (back) {
        m_sReason = reason + "; the old content was put back";
    } else if (kept && !m_Old.inMemory) {
        // Kept where it is, and said where.
        m_sReason =
            reason + "; the old content could not be put back and is kept in " + m_Old.file.name;
        m_Old.file.name.clear();
        ReleaseSlot(m_Old.file.slot);
    } else {
        m_sReason = reason + "; the old content could not be put back";
    }
}

// Copies bytes `begin` .. end of `from` to the same offsets of `to`.
bool FileWriter::CopyStaged(const Staged& from, std::size_t begin, int to, bool hooked) {
    int (*hook)(std::size_t) = hooked ? s_pCopyHook.load() : nullptr;
    std::vector<char> buffer(from.inMemory ? 0 : kPieceBytes);
    for (std::size_t offset = begin; offset < from.size;) {
        std::size_t n = std::min(kPieceBytes, from.size - offset);
        const char* piece = from.bytes.data() + offset;
        if (!from.inMemory) {
            const ssize_t got = pread(from.file.fd, buffer.data(), n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return Fail(got < 0 ? errno : EIO);
            piece = buffer.data();
            n = static_cast<std::size_t>(got);
        }
        if (!WriteOut(to, piece, n, static_cast<off_t>(offset)))
            return false;
        offset += n;
        if (hook != nullptr)
            if (const int error = hook(offset); error != 0)
                return Fail(error);
    }
    return true;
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
        ReleaseSlot(temp.slot);
        BudgetString().swap(staged->bytes);
    }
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

void RemovePendingTemporary() noexcept {
    for (PendingTemporary& slot : g_Pending)
        if (slot.state.load() == kPending)
            unlink(slot.path);
}

void SetInPlaceCopyHook(int (*hook)(std::size_t copied)) {
    s_pCopyHook.store(hook);
}
