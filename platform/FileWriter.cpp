#include "platform/FileWriter.h"

#include "platform/RunControl.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

namespace {

// Bytes handed to the system in one call, and between two polls of the run
// control.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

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
        if (errno != ENOENT || !OpenTemporary()) {
            Fail(errno);
            return;
        }
        // A new file appears only once it is complete.
        m_iMode = NewFileMode();
        m_eMode = Mode::Replace;
        return;
    }
    // Opened as an ordinary write opens it, following links, only without
    // truncating: a regular file keeps its old content until Commit.
    m_iTarget = open(m_sPath.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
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
    m_bInMemory = m_iTemp < 0 && !OpenTemporary();
    m_eMode = Mode::InPlace;
}

FileWriter::FileWriter(int fd, std::string name, TRunControl* control)
    : m_sPath(std::move(name)), m_pControl(control), m_eMode(Mode::Stream), m_iTarget(fd),
      m_bOwnsTarget(false) {}

FileWriter::~FileWriter() {
    Discard();
}

bool FileWriter::OpenTemporary() {
    const std::string folder = FolderOf(m_sPath);
    // A short piece of the name keeps the temporary name within the limit of
    // the file system however long the target's name is.
    std::string pattern = folder + "." + m_sPath.substr(folder.size(), 64) + ".XXXXXX";
    m_iSlot = pattern.size() < PATH_MAX ? ClaimSlot() : -1;
    char* name = pattern.data();
    if (m_iSlot >= 0) {
        name = g_Pending[m_iSlot].path;
        std::memcpy(name, pattern.c_str(), pattern.size() + 1);
    }
    m_iTemp = mkostemp(name, O_CLOEXEC);
    if (m_iTemp < 0) {
        const int error = errno;
        ReleaseSlot(m_iSlot);
        errno = error;
        return false;
    }
    m_sTemp = name;
    if (m_iSlot >= 0)
        g_Pending[m_iSlot].state.store(kPending);
    return true;
}

bool FileWriter::OpenReplacement(const struct stat& target) {
    if (!OpenTemporary())
        return false;
    struct stat temp;
    if (fstat(m_iTemp, &temp) != 0)
        return false;
    if ((temp.st_uid != target.st_uid || temp.st_gid != target.st_gid) &&
        fchown(m_iTemp, target.st_uid, target.st_gid) != 0)
        return false;
    if (!CopyExtendedAttributes(m_iTarget, m_iTemp))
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
        if (m_eMode == Mode::Stream) {
            WriteOut(m_iTarget, bytes, n);
        } else if (m_bInMemory) {
            m_sStaged.append(bytes, n);
        } else {
            WriteOut(m_iTemp, bytes, n);
        }
        m_iWritten += n;
        bytes += n;
        size -= n;
    } while (size > 0);
    return m_iError == 0;
}

bool FileWriter::WriteOut(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return Fail(written < 0 ? errno : EIO);
        data += written;
        size -= static_cast<std::size_t>(written);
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
    if (fsync(m_iTemp) != 0 || fchmod(m_iTemp, m_iMode) != 0)
        return Fail(errno);
    // Syncing a large file takes long; a stop that came meanwhile still
    // keeps the old file.
    PollRun(m_pControl, 0, 0);
    if (rename(m_sTemp.c_str(), m_sPath.c_str()) != 0) {
        // A folder that lets us add files but not replace this one (sticky,
        // and the file is another user's): the old file takes the content.
        const int error = errno;
        if (m_iTarget >= 0 && (error == EPERM || error == EACCES || error == EBUSY))
            return CommitInPlace();
        return Fail(error);
    }
    // The name is the target's now; nothing is left to remove.
    m_sTemp.clear();
    ReleaseSlot(m_iSlot);
    const int temp = m_iTemp;
    m_iTemp = -1;
    if (close(temp) != 0)
        return Fail(errno);
    SyncFolder(m_sPath);
    return true;
}

bool FileWriter::CommitInPlace() {
    PollRun(m_pControl, 0, 0);
    if (lseek(m_iTarget, 0, SEEK_SET) != 0)
        return Fail(errno);
    if (m_bInMemory ? !WriteOut(m_iTarget, m_sStaged.data(), m_sStaged.size())
                    : !CopyStagedInto(m_iTarget))
        return false;
    if (ftruncate(m_iTarget, static_cast<off_t>(m_iWritten)) != 0 || fsync(m_iTarget) != 0)
        return Fail(errno);
    const int target = m_iTarget;
    m_iTarget = -1;
    return close(target) == 0 || Fail(errno);
}

bool FileWriter::CopyStagedInto(int fd) {
    char buffer[kWorkPiece];
    for (off_t offset = 0;;) {
        const ssize_t got = pread(m_iTemp, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Fail(errno);
        if (got == 0)
            return static_cast<std::size_t>(offset) == m_iWritten || Fail(EIO);
        if (!WriteOut(fd, buffer, static_cast<std::size_t>(got)))
            return false;
        offset += got;
    }
}

void FileWriter::Discard() {
    if (m_iTemp >= 0)
        close(m_iTemp);
    m_iTemp = -1;
    if (!m_sTemp.empty())
        unlink(m_sTemp.c_str());
    m_sTemp.clear();
    ReleaseSlot(m_iSlot);
    if (m_iTarget >= 0 && m_bOwnsTarget)
        close(m_iTarget);
    m_iTarget = -1;
    std::string().swap(m_sStaged);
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
