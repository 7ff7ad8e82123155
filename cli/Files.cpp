#include "cli/Files.h"

#include "wave/ReplacingFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

std::optional<std::string> ReadAllBytes(const std::string& path) {
    // One reading loop for files and standard input: fread reports what
    // opening cannot, such as a folder given as a file.
    std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.append(buffer, n);
    const bool failed = std::ferror(in) != 0;
    if (in != stdin)
        std::fclose(in);
    if (failed)
        return std::nullopt;
    return bytes;
}

bool WriteAllBytes(const std::string& path, const std::string& bytes) {
    if (path == "-")
        return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
               std::fflush(stdout) == 0;
    // Devices and pipes are written as they are; a file is replaced only once
    // all of its new bytes are written.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        return static_cast<bool>(out);
    }
    ReplacingFile file(path);
    return file.Write(bytes.data(), bytes.size()) && file.Commit();
}
