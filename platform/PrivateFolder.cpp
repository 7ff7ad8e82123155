/*
 * Finds the state folder from the environment and judges a folder through one open descriptor, so
 * that the owner check, the mode check and the change to 0700 all apply to the same folder even if
 * its path is replaced meanwhile.
 */
#include "platform/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SystemText(int error) {
    char buffer[256];
    // The GNU strerror_r may return a text outside buffer, so its result is used.
    return strerror_r(error, buffer, sizeof buffer);
}

// Makes the missing parents of `path` (0777 less the umask, as mkdir -p).
bool MakeParents(const std::string& path) {
    // For "/a/b/c" this makes /a and /a/b; the caller makes c itself, with 0700.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        if (mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

std::string StateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return std::string(state) + "/tondra";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/state/tondra";
    return {};
}

std::string PrivateFolderRefusal(const std::string& folder, bool create) {
    if (create && (!MakeParents(folder) || (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)))
        return "cannot be created: " + SystemText(errno);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP || errno == ENOTDIR ? "is not a folder but a link or a file"
                                                  : SystemText(errno);
    std::string why;
    struct stat st = {};
    const bool known = fstat(fd, &st) == 0;
    if (known && st.st_uid != geteuid())
        why = "belongs to another user";
    else if (known && (st.st_mode & 022) != 0)
        why = "may be written by other users";
    else if (!known || ((st.st_mode & 077) != 0 && fchmod(fd, 0700) != 0))
        why = SystemText(errno);
    close(fd);
    return why;
}
