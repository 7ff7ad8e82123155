#include "wave/WaveFormat.h"

#include "wave/LittleEndian.h"

#include <cstdio>
#include <cstring>
#include <memory>

using namespace wave_detail;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// First offset at which the four bytes of `tag` begin within buf[0, n), or -1.
long FindTag(const unsigned char* buf, size_t n, const char* tag) {
    for (size_t p = 0; p + 4 <= n; ++p)
        if (std::memcmp(buf + p, tag, 4) == 0)
            return static_cast<long>(p);
    return -1;
}

// Reads up to `size` bytes at `offset`; returns how many were read.
size_t ReadAt(std::FILE* f, long offset, unsigned char* out, size_t size) {
    if (std::fseek(f, offset, SEEK_SET) != 0)
        return 0;
    return std::fread(out, 1, size, f);
}

} // namespace

int ReadWaveHeader(const std::string& fileName, WaveFormat& format, int& dataOffset) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
    if (!file)
        return 0;
    unsigned char buf[kWaveHeaderSearchBytes];
    const size_t n = std::fread(buf, 1, sizeof buf, file.get());
    const long fmtPos = FindTag(buf, n, "fmt ");
    const long dataPos = FindTag(buf, n, "data");
    if (fmtPos < 0 || dataPos < 0)
        return 0;

    // A format chunk of 16 bytes has no ExtraSize field; the two bytes read
    // in its place belong to the next chunk and are never used.
    unsigned char rec[sizeof(WaveFormat)] = {};
    if (ReadAt(file.get(), fmtPos + 8, rec, sizeof rec) < 16)
        return 0;
    unsigned char len[4];
    if (ReadAt(file.get(), dataPos + 4, len, sizeof len) != sizeof len)
        return 0;

    format.FormatTag = GetU16(rec);
    format.Channels = GetU16(rec + 2);
    format.SampleRate = GetU32(rec + 4);
    format.ByteRate = GetU32(rec + 8);
    format.BlockAlign = GetU16(rec + 12);
    format.BitsPerSample = GetU16(rec + 14);
    format.ExtraSize = GetU16(rec + 16);
    dataOffset = static_cast<int>(dataPos + 8);
    return static_cast<int32_t>(GetU32(len));
}
