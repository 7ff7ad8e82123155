/*
 * Gives WaveReader bytes at a chosen offset from one of two backings: a descriptor read in place,
 * or memory that is either borrowed or filled by draining a stream. An opening call sets the
 * backing and the size, and ReadAt then chooses by m_iFd, where a negative value means memory. The
 * object keeps a descriptor only for a regular file; a stream's descriptor is closed as soon as it
 * has been drained.
 */
#include "wave/WaveSource.h"

#include "platform/RunControl.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// How long a stream is waited for between two polls of the run control.
constexpr int kWaitMilliseconds = 10;
// Bytes a stream is read by at a time.
constexpr std::size_t kStreamPiece = std::size_t{1} << 20;

} // namespace

TWaveSource::~TWaveSource() {
    if (m_iFd >= 0)
        close(m_iFd);
}

int TWaveSource::Open(const std::string& fileName, TRunControl* control) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer where no stop
    // can reach it.
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // Saved before close, which may change errno. After a failed fstat the zeroed st is no
        // directory, so errno is the value reported.
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        close(fd);
        return error;
    }
    if (S_ISREG(st.st_mode)) {
        // The flag was wanted for the open alone; the other status flags are kept.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        m_iFd = fd;
        m_lSize = st.st_size;
        return 0;
    }
    int error = 0;
    // PollRun and the growing buffer can throw while the descriptor still belongs to nobody but
    // this function.
    try {
        error = ReadStream(fd, control);
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    // Taken only now, because each growth of m_Stream may move its storage.
    m_pBytes = m_Stream.data();
    m_lSize = static_cast<long long>(m_Stream.size());
    return error;
}

int TWaveSource::ReadStream(int fd, TRunControl* control) {
    for (;;) {
        PollRun(control, 0, 0);
        // A FIFO whose writer has not come yet is neither readable nor
        // hung up; one whose writer is gone reads 0 bytes.
        pollfd ready = {fd, POLLIN, 0};
        // A timeout and a failed poll both lead back to PollRun, so a stop is noticed about every
        // 10 ms while no data comes.
        if (poll(&ready, 1, kWaitMilliseconds) <= 0)
            continue;
        for (;;) {
            const std::size_t old = m_Stream.size();
            m_Stream.resize(old + kStreamPiece);
            const ssize_t got = read(fd, m_Stream.data() + old, kStreamPiece);
            // Keeps just the bytes that arrived: 300 bytes read into a 1 MiB piece leave old +
            // 300, and a failed read leaves old.
            m_Stream.resize(old + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
            if (got == 0) {
                m_Stream.shrink_to_fit();
                return 0;
            }
            if (got < 0 && errno != EINTR && errno != EAGAIN)
                return errno;
            // Everything there is now was read: wait for more.
            if (got < 0 ? errno == EAGAIN : static_cast<std::size_t>(got) < kStreamPiece)
                break;
        }
    }
}

int TWaveSource::OpenDescriptor(int descriptor, long long start) {
    const int fd = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISREG(st.st_mode) ? errno : ESPIPE;
        close(fd);
        return error;
    }
    m_iFd = fd;
    m_lStart = std::max(0LL, start);
    // A start of 44 in a file of 1000 bytes gives a size of 956; a start past the end gives 0.
    m_lSize = std::max(0LL, static_cast<long long>(st.st_size) - m_lStart);
    return 0;
}

void TWaveSource::Borrow(const unsigned char* data, std::size_t size) {
    m_pBytes = data;
    m_lSize = static_cast<long long>(size);
}

long long TWaveSource::ReadAt(long long offset, unsigned char* out, std::size_t size) const {
    if (m_iFd < 0) {
        // With 100 bytes held, asking for 20 at offset 90 yields 10, and at offset 100 or beyond
        // yields 0 without touching the pointer, which may be null in an empty source.
        const long long n =
            std::clamp<long long>(m_lSize - offset, 0, static_cast<long long>(size));
        if (n > 0)
            std::memcpy(out, m_pBytes + offset, static_cast<std::size_t>(n));
        return n;
    }
    std::size_t done = 0;
    while (done < size) {
        // pread takes an absolute position and leaves the file offset alone, which the copied
        // descriptor shares with the caller's. It may return fewer bytes than asked, hence the
        // loop.
        const ssize_t got =
            pread(m_iFd, out + done, size - done,
                  static_cast<off_t>(m_lStart + offset + static_cast<long long>(done)));
        if (got < 0 && errno == EINTR)
            continue;
        // Bytes already read are reported as a short count; -1 is kept for a failure before the
        // first byte.
        if (got < 0)
            return done > 0 ? static_cast<long long>(done) : -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}
