#pragma once
// The RIFF WAVE format record and the header reader.
//
// WaveFormat has exactly the 18-byte little-endian layout of a wave file's
// format chunk; it is also the record a sound back end is given to describe
// 16-bit mono samples. ReadWaveHeader finds the "fmt " and "data" tags in
// the first 8000 bytes of a file and reads the record and the data length;
// it never allocates by what the file declares.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#pragma pack(push, 1)
struct WaveFormat {
    uint16_t FormatTag; // 1 = integer PCM, 3 = IEEE float
    uint16_t Channels;
    uint32_t SampleRate; // samples per second
    uint32_t ByteRate;   // average bytes per second
    uint16_t BlockAlign; // bytes per frame
    uint16_t BitsPerSample;
    uint16_t ExtraSize; // size of format extensions
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18, "WaveFormat must keep the file's 18-byte layout");

inline constexpr uint16_t kWaveFormatPcm = 1;
inline constexpr uint16_t kWaveFormatFloat = 3;
// The record is followed by a subformat naming the coding (a GUID whose first
// two bytes are one of the tags above).
inline constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

// How far into a file the tags are searched for.
inline constexpr int kWaveHeaderSearchBytes = 8000;

// Reads the header of `fileName`: fills `format` from the 18 bytes behind
// "fmt " and its size field, sets `dataOffset` to the first byte behind
// "data" and its size field, and returns the declared data length in bytes
// (signed, as stored). The first occurrence of each tag wins, except that
// tag bytes inside the RIFF length or inside the size and numbers of the
// format chunk are not tags. Returns 0 when the file cannot be opened, a tag
// does not lie wholly within the first 8000 bytes, or the record or the
// length lie beyond the end of the file; `format` and `dataOffset` may then
// hold anything.
//
// With `coding`, it is set to the tag that tells how the samples are coded:
// `FormatTag`, or for kWaveFormatExtensible the tag inside its subformat
// when that is one of the standard subformats (kWaveFormatExtensible itself
// when the extension is missing or its subformat is another one).
int ReadWaveHeader(const std::string& fileName, WaveFormat& format, int& dataOffset,
                   uint16_t* coding = nullptr);
// ReadWaveHeader of the bytes `readAt(offset, out, size)` reads (it returns
// how many, fewer at the end of the file).
using HeaderReader = std::function<size_t(long offset, unsigned char* out, size_t size)>;
int ReadWaveHeader(const HeaderReader& readAt, WaveFormat& format, int& dataOffset,
                   uint16_t* coding = nullptr);
