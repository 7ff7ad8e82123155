// The writer's temporary files and the bytes staged in them or in memory:
// the list of temporaries that a signal handler removes, files without a
// name that get one only when they must, and the loops that write, wait for
// a slow FIFO and copy staged bytes.
#include "platform/FileWriter.h"
#include "platform/FileWriterParts.h"
#include "platform/ProcessSignals.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free flags");

// The pending temporaries: a chain of blocks that only grows, so that the
// handler walks it with atomic loads alone however many writers there are.
struct PendingBlock {
    std::array<PendingTemporary, 16> slots;
    std::atomic<PendingBlock*> next{nullptr};
};
static_assert(std::atomic<PendingBlock*>::is_always_lock_free, "the handler walks the chain");

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
PendingBlock g_Pending;

// Where a temporary beside `path` is made: its pattern ends in six X.
std::string PatternFor(const std::string& path) {
    const std::string folder = FolderOf(path);
    // A short piece of the name keeps the temporary name within the limit of
    // the file system however long the target's name is.
    return folder + "." + path.substr(folder.size(), 64) + ".XXXXXX";
}

// Replaces the six X at the end of `name` with random letters and digits.
void Randomise(char* name, std::size_t length) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<unsigned char, 6> random = {};
    if (getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size()))
        for (unsigned char& byte : random)
            byte = static_cast<unsigned char>(std::rand());
    for (std::size_t i = 0; i < random.size(); ++i)
        name[length - random.size() + i] = kLetters[random[i] % (sizeof kLetters - 1)];
}

} // namespace

PendingTemporary* ClaimPendingSlot() {
    for (PendingBlock* block = &g_Pending;;) {
        for (PendingTemporary& slot : block->slots) {
            int expected = PendingTemporary::kFree;
            if (slot.state.compare_exchange_strong(expected, PendingTemporary::kClaimed))
                return &slot;
        }
        PendingBlock* next = block->next.load();
        if (next == nullptr) {
            // Blocks are never freed: the handler may be walking them.
            auto* fresh = new (std::nothrow) PendingBlock;
            if (fresh == nullptr)
                return nullptr;
            if (block->next.compare_exchange_strong(next, fresh))
                next = fresh;
            else
                delete fresh;
        }
        block = next;
    }
}

void ReleasePendingSlot(PendingTemporary*& slot) {
    if (slot != nullptr)
        slot->state.store(PendingTemporary::kFree);
    slot = nullptr;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void SyncFolder(const std::string& path) {
    const std::string folder = FolderOf(path);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // What was renamed or linked cannot be taken back: a folder that cannot
    // be synced (some file systems refuse) only makes it less durable.
    fsync(fd);
    close(fd);
}

// A file without a name in the target's folder where the file system makes
// one (a killed program then leaves nothing behind); else a named one,
// pending for the signal handler from the start.
bool FileWriter::OpenTemporary(Temporary& temp) {
    const std::string folder = FolderOf(m_sPath);
    temp.fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (temp.fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return temp.fd >= 0;
    std::string pattern = PatternFor(m_sPath);
    temp.slot = pattern.size() < PATH_MAX ? ClaimPendingSlot() : nullptr;
    char* name = pattern.data();
    if (temp.slot != nullptr) {
        name = temp.slot->path;
        std::memcpy(name, pattern.c_str(), pattern.size() + 1);
    }
    temp.fd = mkostemp(name, O_CLOEXEC);
    if (temp.fd < 0) {
        const int error = errno;
        ReleasePendingSlot(temp.slot);
        errno = error;
        return false;
    }
    temp.name = name;
    if (temp.slot != nullptr)
        temp.slot->state.store(PendingTemporary::kPending);
    return true;
}

// Links a file without a name into the target's folder under a random
// name, pending for the signal handler; a named one keeps its name. With
// `recorded`, the record of the in-place save names it first.
bool FileWriter::NameTemporary(Temporary& temp, bool recorded) {
    if (!temp.name.empty())
        return true;
    const std::string pattern = PatternFor(m_sPath);
    if (pattern.size() >= PATH_MAX)
        return Fail(ENAMETOOLONG);
    temp.slot = ClaimPendingSlot();
    if (temp.slot == nullptr)
        return Fail(ENOMEM);
    char* name = temp.slot->path;
    const std::string self = "/proc/self/fd/" + std::to_string(temp.fd);
    for (int tries = 0; tries < 100; ++tries) {
        std::memcpy(name, pattern.c_str(), pattern.size() + 1);
        Randomise(name, pattern.size());
        if (recorded) {
            CloseJournal();
            OpenJournal(name);
        }
        // A signal between the link and its mark would leave the name.
        const THeldTermination held;
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) {
            temp.slot->state.store(PendingTemporary::kPending);
            temp.name = name;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    ReleasePendingSlot(temp.slot);
    return Fail(error);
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
            poll(&ready, 1, kWriterWaitMilliseconds);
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

// Copies bytes `begin` .. end of `from` to the same offsets of `to`, calling
// `hook` after each piece.
bool FileWriter::CopyStaged(const Staged& from, std::size_t begin, int to,
                            int (*hook)(std::size_t)) {
    std::vector<char> buffer(from.inMemory ? 0 : kWriterPieceBytes);
    for (std::size_t offset = begin; offset < from.size;) {
        std::size_t n = std::min(kWriterPieceBytes, from.size - offset);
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

void RemovePendingTemporary() noexcept {
    for (PendingBlock* block = &g_Pending; block != nullptr; block = block->next.load())
        for (PendingTemporary& slot : block->slots)
            if (slot.state.load() == PendingTemporary::kPending)
                unlink(slot.path);
}
