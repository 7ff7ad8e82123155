#include "wave/WaveFormat.h"

#include "platform/CFile.h"
#include "wave/LittleEndian.h"

#include <cstdio>
#include <cstring>
#include <memory>

using namespace wave_detail;

namespace {

// Bytes that hold numbers, not tags: a tag found across them is an accident
// of the values (a sample rate or a length whose bytes spell "data").
struct NumberBytes {
    size_t begin = 0;
    size_t end = 0;
    bool Overlap(size_t p) const { return p + 4 > begin && p < end; }
};

// First offset at which the four bytes of `tag` begin within
// buf[0, n) outside both number ranges, or -1.
long FindTag(const unsigned char* buf, size_t n, const char* tag, NumberBytes a, NumberBytes b) {
    for (size_t p = 0; p + 4 <= n; ++p)
        if (std::memcmp(buf + p, tag, 4) == 0 && !a.Overlap(p) && !b.Overlap(p))
            return static_cast<long>(p);
    return -1;
}

// The extensible format record: the 18 bytes of WaveFormat, valid bits,
// channel mask, then the 16-byte subformat GUID.
constexpr size_t kExtensibleBytes = 40;
// The standard subformats are the GUIDs xxxxxxxx-0000-0010-8000-00AA00389B71
// with a format tag in the first field; these are their bytes from the third
// on, as stored.
const unsigned char kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

} // namespace

int ReadWaveHeader(const std::string& fileName, WaveFormat& format, int& dataOffset,
                   uint16_t* coding) {
    CFile file(std::fopen(fileName.c_str(), "rb"));
    if (!file)
        return 0;
    return ReadWaveHeader(
        [&](long offset, unsigned char* out, size_t size) -> size_t {
            if (std::fseek(file.get(), offset, SEEK_SET) != 0)
                return 0;
            return std::fread(out, 1, size, file.get());
        },
        format, dataOffset, coding);
}

int ReadWaveHeader(const HeaderReader& readAt, WaveFormat& format, int& dataOffset,
                   uint16_t* coding) {
    unsigned char buf[kWaveHeaderSearchBytes];
    const size_t n = readAt(0, buf, sizeof buf);
    // The tags are searched byte by byte, so that a "data" inside an earlier
    // chunk wins, but never inside the RIFF length or the size and numbers
    // of the format chunk: otherwise some lengths and rates that we write
    // ourselves would not read back.
    const NumberBytes riffLength =
        n >= 8 && std::memcmp(buf, "RIFF", 4) == 0 ? NumberBytes{4, 8} : NumberBytes{};
    const long fmtPos = FindTag(buf, n, "fmt ", riffLength, {});
    if (fmtPos < 0)
        return 0;
    const size_t fmt = static_cast<size_t>(fmtPos);
    const long dataPos = FindTag(buf, n, "data", riffLength, {fmt + 4, fmt + 24});
    if (dataPos < 0)
        return 0;

    // A format chunk of 16 bytes has no ExtraSize field; the two bytes read
    // in its place belong to the next chunk and are never used. The
    // extensible record goes on to 40 bytes.
    unsigned char rec[kExtensibleBytes] = {};
    const size_t recBytes = readAt(fmtPos + 8, rec, sizeof rec);
    if (recBytes < 16)
        return 0;
    unsigned char len[4];
    if (readAt(dataPos + 4, len, sizeof len) != sizeof len)
        return 0;

    format.FormatTag = GetU16(rec);
    format.Channels = GetU16(rec + 2);
    format.SampleRate = GetU32(rec + 4);
    format.ByteRate = GetU32(rec + 8);
    format.BlockAlign = GetU16(rec + 12);
    format.BitsPerSample = GetU16(rec + 14);
    format.ExtraSize = GetU16(rec + 16);
    dataOffset = static_cast<int>(dataPos + 8);
    if (coding != nullptr) {
        *coding = format.FormatTag;
        const bool extended = recBytes == sizeof rec && fmtPos + 8 <= static_cast<long>(n) &&
                              GetU32(buf + fmtPos + 4) >= kExtensibleBytes &&
                              format.ExtraSize >= kExtensibleBytes - 18;
        if (format.FormatTag == kWaveFormatExtensible && extended &&
            std::memcmp(rec + 26, kSubformatTail, sizeof kSubformatTail) == 0)
            *coding = GetU16(rec + 24);
    }
    return static_cast<int32_t>(GetU32(len));
}
