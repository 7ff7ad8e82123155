// The record of an in-place save while its copy runs over the target, and
// the next start's recovery from it. A record is a private file in the
// state folder's "in-place/" folder, locked (flock) by its writer from the
// moment it is complete until the save is done; it holds, separated by zero
// bytes: a first line, the target's real path, the kept copy's real path,
// and the target's device, inode and old size. Removed after the copy of
// the old content, so a record without its copy only goes.
#include "platform/FileWriter.h"
#include "platform/FileWriterParts.h"
#include "platform/PrivateFolder.h"
#include "platform/ProcessSignals.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kFirstLine[] = "tondra in-place save";
constexpr std::size_t kMaxRecordBytes = 3 * PATH_MAX;

// Numbers the records of this process.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<unsigned> s_iRecords{0};

std::string JournalFolder() {
    const std::string state = StateFolder();
    return state.empty() ? state : state + "/in-place";
}

// The real path of what `fd` is open on; empty when it has none (removed).
std::string RealPathOf(int fd) {
    char path[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(self.c_str(), path, sizeof path - 1);
    if (n <= 0 || path[0] != '/')
        return {};
    const std::string real(path, static_cast<std::size_t>(n));
    return real.size() > 10 && real.compare(real.size() - 10, 10, " (deleted)") == 0 ? std::string()
                                                                                     : real;
}

// Descriptor of a regular file of ours at `path`, opened without following
// a link or waiting; -1 otherwise.
int OpenOwn(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st = {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())) {
        close(fd);
        return -1;
    }
    return fd;
}

struct Record {
    std::string target;
    std::string copy;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
};

bool ReadRecord(int fd, Record& record) {
    std::vector<char> bytes(kMaxRecordBytes);
    const ssize_t n = pread(fd, bytes.data(), bytes.size(), 0);
    if (n <= 0)
        return false;
    std::vector<std::string> fields;
    for (std::size_t begin = 0, end = 0; end < static_cast<std::size_t>(n); ++end)
        if (bytes[end] == '\0') {
            fields.emplace_back(bytes.data() + begin, end - begin);
            begin = end + 1;
        }
    return fields.size() == 4 && fields[0] == kFirstLine &&
           std::sscanf(fields[3].c_str(), "%llu %llu %lld", &record.device, &record.inode,
                       &record.size) == 3 &&
           (record.target = fields[1], record.copy = fields[2], true);
}

// Copies `from` over `to` and cuts it to `size`, synced.
bool CopyBack(int from, int to, long long size) {
    std::vector<char> buffer(kWriterPieceBytes);
    for (off_t offset = 0; offset < size;) {
        const ssize_t got = pread(from, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = pwrite(to, buffer.data() + done,
                                       static_cast<std::size_t>(got - done), offset + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
        offset += got;
    }
    return ftruncate(to, size) == 0 && fsync(to) == 0;
}

// What becomes of one record whose writer is gone: true when it may go.
bool Recover(const Record& record) {
    const int copy = OpenOwn(record.copy, O_RDONLY);
    struct stat kept = {};
    if (copy < 0 || fstat(copy, &kept) != 0 || kept.st_size != record.size) {
        if (copy >= 0)
            close(copy);
        return true;
    }
    bool done = true;
    const int target = open(record.target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st = {};
    if (target >= 0 && fstat(target, &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_dev == record.device && st.st_ino == record.inode) {
        // A save that runs now is newer than the record: left to it.
        if (flock(target, LOCK_EX | LOCK_NB) != 0)
            done = false;
        else
            done = CopyBack(copy, target, record.size);
    }
    if (target >= 0)
        close(target);
    close(copy);
    if (done)
        unlink(record.copy.c_str());
    return done;
}

} // namespace

// A record of this save that names the copy `copy` of the old content,
// complete and synced before the copy gets that name; without a state
// folder, none.
void FileWriter::OpenJournal(const std::string& copy) {
    const std::string folder = JournalFolder();
    if (folder.empty() || !PrivateFolderRefusal(StateFolder(), true).empty() ||
        !PrivateFolderRefusal(folder, true).empty())
        return;
    const std::string copyFolder = FolderOf(copy);
    char* real = realpath(copyFolder.empty() ? "." : copyFolder.c_str(), nullptr);
    const std::string target = RealPathOf(m_iTarget);
    struct stat st = {};
    if (real == nullptr || target.empty() || fstat(m_iTarget, &st) != 0) {
        std::free(real);
        return;
    }
    const std::string copyPath = std::string(real) + "/" + copy.substr(copyFolder.size());
    std::free(real);
    std::string bytes = std::string(kFirstLine) + '\0' + target + '\0' + copyPath + '\0' +
                        std::to_string(st.st_dev) + ' ' + std::to_string(st.st_ino) + ' ' +
                        std::to_string(m_Old.size) + '\0';
    // Made without a name and locked, then named: a record is never seen
    // incomplete or unlocked while its save runs.
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // Pending for the signal handler too: a signal that ends the process
    // after the copy removes both.
    PendingTemporary* slot = ClaimPendingSlot();
    bool named = slot != nullptr && flock(fd, LOCK_EX) == 0 &&
                 write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                 fsync(fd) == 0;
    for (int tries = 0; named && tries < 100; ++tries) {
        const std::string name = folder + "/save-" + std::to_string(getpid()) + "-" +
                                 std::to_string(s_iRecords.fetch_add(1));
        if (name.size() >= PATH_MAX) {
            named = false;
            break;
        }
        std::memcpy(slot->path, name.c_str(), name.size() + 1);
        const THeldTermination held;
        named = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, slot->path, AT_SYMLINK_FOLLOW) == 0;
        if (named) {
            slot->state.store(PendingTemporary::kPending);
            break;
        }
        named = errno == EEXIST;
    }
    if (!named) {
        ReleasePendingSlot(slot);
        close(fd);
        return;
    }
    SyncFolder(slot->path);
    m_iJournal = fd;
    m_sJournal = slot->path;
    m_pJournalSlot = slot;
}

// After the copy of the old content is gone.
void FileWriter::CloseJournal() {
    if (m_iJournal < 0)
        return;
    unlink(m_sJournal.c_str());
    ReleasePendingSlot(m_pJournalSlot);
    close(m_iJournal);
    m_iJournal = -1;
    m_sJournal.clear();
}

namespace {

// Calls `act` with every record whose save no process runs (its lock is
// free, and held meanwhile); a record it returns true for, and one that is
// no record, goes.
template <class Act> void ForEachDeadRecord(const Act& act) {
    const std::string folder = JournalFolder();
    if (folder.empty() || !PrivateFolderRefusal(folder, false).empty())
        return;
    DIR* list = opendir(folder.c_str());
    if (list == nullptr)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(list))
        if (std::strncmp(entry->d_name, "save-", 5) == 0)
            names.push_back(folder + "/" + entry->d_name);
    closedir(list);
    for (const std::string& name : names) {
        const int fd = OpenOwn(name, O_RDWR);
        if (fd < 0)
            continue;
        Record record;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && (!ReadRecord(fd, record) || act(record)))
            unlink(name.c_str());
        close(fd);
    }
}

} // namespace

// A new save of a target that a killed save left torn replaces the whole
// content: the old record must not put the older content back over it
// later.
void FileWriter::ForgetInterruptedSaves(const struct stat& target) {
    ForEachDeadRecord([&target](const Record& record) {
        if (record.device != target.st_dev || record.inode != target.st_ino)
            return false;
        const int copy = OpenOwn(record.copy, O_RDONLY);
        if (copy >= 0) {
            close(copy);
            unlink(record.copy.c_str());
        }
        return true;
    });
}

void RecoverInterruptedSaves() noexcept {
    try {
        ForEachDeadRecord(Recover);
    } catch (...) {
        // Out of memory at start: the records wait for the next one.
    }
}
