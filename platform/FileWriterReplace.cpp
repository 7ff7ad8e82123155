// Replacing the target by rename: the new file takes the old one's owner,
// group, extended attributes and mode (a new file the mode an ordinary open
// gives), is synced, named and renamed over the target; then the folder is
// synced.
#include "platform/FileWriter.h"
#include "platform/FileWriterParts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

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

} // namespace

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

bool FileWriter::CommitReplace() {
    const int temp = m_New.file.fd;
    if (fsync(temp) != 0 || fchmod(temp, m_iMode) != 0)
        return Fail(errno);
    // Syncing a large file takes long; a stop that came meanwhile still
    // keeps the old file.
    PollRun(m_pControl, 0, 0);
    if (!NameTemporary(m_New.file))
        return false;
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
    ReleasePendingSlot(m_New.file.slot);
    m_New.file.fd = -1;
    if (close(temp) != 0)
        return Fail(errno);
    SyncFolder(m_sPath);
    return true;
}
