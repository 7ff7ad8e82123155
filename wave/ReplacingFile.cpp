#include "wave/ReplacingFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file a save to `path` really replaces: the end of a chain of links.
std::string ResolveLinks(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return path;
    return resolved;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An existing file that we may not write is not replaced either, as a plain
// overwrite would not have been allowed.
bool MayReplace(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

} // namespace

ReplacingFile::ReplacingFile(const std::string& target) : m_sTarget(ResolveLinks(target)) {
    if (m_sTarget.empty() || m_sTarget.back() == '/' || !MayReplace(m_sTarget))
        return;
    static unsigned serial = 0;
    // A short piece of the name keeps the temporary name within the limit of
    // the file system however long the target's name is.
    const std::string stem = FolderOf(m_sTarget) + "." + NameOf(m_sTarget).substr(0, 64) + ".tmp-" +
                             std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100 && m_iFd < 0; ++attempt) {
        m_sTemp = stem + std::to_string(++serial);
        m_iFd = open(m_sTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_iFd < 0 && errno != EEXIST)
            break;
    }
    if (m_iFd < 0)
        return;
    struct stat st;
    if (stat(m_sTarget.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        fchmod(m_iFd, st.st_mode & 07777);
}

ReplacingFile::~ReplacingFile() {
    // Still open means not committed: the target was never touched.
    if (m_iFd >= 0) {
        close(m_iFd);
        unlink(m_sTemp.c_str());
    }
}

bool ReplacingFile::Write(const void* data, size_t size) {
    if (m_iFd < 0 || m_bFailed)
        return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(m_iFd, p, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_bFailed = true;
            return false;
        }
        p += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReplacingFile::Commit() {
    if (m_iFd < 0 || m_bFailed)
        return false;
    const bool synced = fsync(m_iFd) == 0;
    const bool closed = close(m_iFd) == 0;
    m_iFd = -1;
    if (!synced || !closed || std::rename(m_sTemp.c_str(), m_sTarget.c_str()) != 0) {
        unlink(m_sTemp.c_str());
        m_bFailed = true;
        return false;
    }
    return true;
}
