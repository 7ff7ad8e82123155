#pragma once
// Writing a file so that it is either completely replaced or not touched:
// the bytes go to a new temporary file in the target's folder, and Commit()
// flushes it to disk and renames it over the target. Until then, and when
// anything failed, the target keeps its old content; the temporary file is
// removed by the destructor unless it was committed. An existing target's
// permissions are kept; a symbolic link is followed and its target replaced.
#include <cstddef>
#include <string>

class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False when the temporary file could not be created.
    bool IsOpen() const { return m_iFd >= 0; }
    // Appends bytes; false when this or an earlier write failed.
    bool Write(const void* data, size_t size);
    // True when every write succeeded and the target now holds the bytes.
    bool Commit();

private:
    std::string m_sTarget;
    std::string m_sTemp;
    int m_iFd = -1;
    bool m_bFailed = false;
};
