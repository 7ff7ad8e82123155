#include "cli/Files.h"

#include "platform/RunControl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::optional<std::string> ReadAllBytes(const std::string& path, std::string& reason) {
    // One reading loop for files and standard input: fread reports what
    // opening cannot, such as a folder given as a file.
    std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes;
    // A file's size is known: one allocation of it, rather than the
    // doublings of a growing text, which at their peak hold three times
    // the bytes read.
    struct stat status = {};
    if (fstat(fileno(in), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[kWorkPiece];
    size_t n;
    errno = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.append(buffer, n);
    const bool failed = std::ferror(in) != 0;
    const int error = errno != 0 ? errno : EIO;
    if (in != stdin)
        std::fclose(in);
    if (failed) {
        reason = std::strerror(error);
        return std::nullopt;
    }
    return bytes;
}

std::unique_ptr<FileWriter> OpenOutput(const std::string& path, TRunControl* control) {
    if (path == "-")
        return std::make_unique<FileWriter>(STDOUT_FILENO, "the standard output", control);
    return std::make_unique<FileWriter>(path, control);
}

bool WriteAllBytes(const std::string& path, const std::string& bytes, std::string& reason) {
    std::unique_ptr<FileWriter> out = OpenOutput(path);
    // Commit is reached only when the whole Write succeeded.
    if (out->Write(bytes.data(), bytes.size()) && out->Commit())
        return true;
    reason = out->Reason();
    return false;
}
