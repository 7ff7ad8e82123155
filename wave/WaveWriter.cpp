/*
 * Builds a complete WAV or FLAC file from samples that a callback supplies in order, and delivers
 * it to disk or to a vector of bytes. A wave file gets its finished header first and then its
 * pieces as they are converted, while FLAC is encoded entirely in memory through libsndfile before
 * a file is opened. Counts are samples over all channels together, and pieces hold whole frames.
 * On disk the result takes effect only with FileWriter's Commit, the last step of both paths.
 */
#include "wave/WaveWriter.h"

#include "platform/FileWriter.h"
#include "platform/RunControl.h"
#include "wave/LittleEndian.h"
#include "wave/WaveError.h"
#include "wave/WaveFormat.h"

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

using namespace wave_detail;

namespace {

// The header of a wave file of `count` samples: the 44 bytes of 16-bit PCM
// (24-bit PCM alike), or for float an 18-byte format record and the fact
// chunk that non-PCM codings carry.
std::vector<unsigned char> WaveHeader(WaveSampleFormat format, uint32_t rate, uint32_t count,
                                      uint16_t channels) {
    const bool isFloat = format == WaveSampleFormat::Float32;
    const uint32_t bytes = static_cast<uint32_t>(SampleBytes(format));
    // count already includes all channels: 1000 stereo frames of 16 bits are 2000 samples and 4000
    // bytes. The limit from MaxWaveSamples keeps this product within 32 bits.
    const uint32_t dataBytes = bytes * count;
    const uint32_t fmtBytes = isFloat ? 18 : 16;
    const uint32_t factBytes = isFloat ? 12 : 0;
    // The 20 bytes are the 12 of the RIFF and WAVE tags with their length, plus the 8 that open
    // the format chunk; the final 8 open the data chunk. That makes 44 bytes for PCM and 58 for
    // float.
    std::vector<unsigned char> h(20 + fmtBytes + factBytes + 8, 0);
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF length leaves out its own tag and length field, 8 bytes, so PCM stores 36 +
    // dataBytes.
    PutU32(h.data() + 4, static_cast<uint32_t>(h.size()) - 8 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    PutU32(h.data() + 16, fmtBytes);
    PutU16(h.data() + 20, isFloat ? kWaveFormatFloat : kWaveFormatPcm);
    PutU16(h.data() + 22, channels);
    PutU32(h.data() + 24, rate);
    // Bytes per second, computed in 64 bits and capped: 2147483647 Hz in 16-bit stereo would need
    // about 8.6 billion, more than the field holds.
    PutU32(h.data() + 28, static_cast<uint32_t>(
                              std::min<uint64_t>(UINT32_MAX, uint64_t{bytes} * rate * channels)));
    PutU16(h.data() + 32, static_cast<uint16_t>(bytes * channels));
    PutU16(h.data() + 34, static_cast<uint16_t>(8 * bytes));
    // For float this skips two further bytes of the format record, left at zero: the length of an
    // extension that is not there.
    unsigned char* p = h.data() + 20 + fmtBytes;
    if (isFloat) {
        std::memcpy(p, "fact", 4);
        PutU32(p + 4, 4);
        // The fact chunk counts samples per channel, hence the division.
        PutU32(p + 8, count / channels);
        p += factBytes;
    }
    std::memcpy(p, "data", 4);
    PutU32(p + 4, dataBytes);
    return h;
}

void PutSamples(WaveSampleFormat format, WavePiece piece, int n, std::vector<unsigned char>& out) {
    const size_t bytes = static_cast<size_t>(SampleBytes(format));
    out.resize(bytes * static_cast<size_t>(n));
    unsigned char* p = out.data();
    for (int k = 0; k < n; ++k, p += bytes) {
        const uint32_t v = format == WaveSampleFormat::Float32
                               ? std::bit_cast<uint32_t>(piece.floats[k])
                               : static_cast<uint32_t>(piece.ints[k]);
        // Writes the lowest byte first whatever the byte order of the machine. In 24 bits the top
        // byte is dropped, which keeps negative values right: -2 is FFFFFFFE and is stored as FE
        // FF FF.
        for (size_t b = 0; b < bytes; ++b)
            p[b] = static_cast<unsigned char>(v >> (8 * b));
    }
}

// The reason and error code are taken from the writer, so it must still exist when this is called.
// The text in what ends with a space because the file name follows directly.
[[noreturn]] void Fail(const char* what, const std::string& fileName, const FileWriter& out) {
    throw TWaveError(what + fileName + ": " + out.Reason(), fileName, out.Error());
}

// Writes `bytes` and commits, in pieces that poll `control`.
void WriteAndCommit(FileWriter& out, const std::string& fileName,
                    const std::vector<unsigned char>& bytes, TRunControl* control) {
    for (size_t done = 0; done < bytes.size();) {
        PollRun(control, static_cast<int64_t>(done), static_cast<int64_t>(bytes.size()));
        const size_t n = std::min<size_t>(kWorkPiece * 16, bytes.size() - done);
        if (!out.Write(bytes.data() + done, n))
            Fail("Can not write ", fileName, out);
        done += n;
    }
    // Reached only when every byte was accepted; a stop or a failed write leaves by an exception
    // before it.
    if (!out.Commit())
        Fail("Can not write ", fileName, out);
}

// Samples of one piece: whole frames, at most kWorkPiece samples.
int PieceSamples(const AudioLayout& layout) {
    // The division drops the remainder, so no frame is split between pieces: with 3 channels, 1000
    // would become 999. The channels must number from 1 to kWorkPiece, because the write loops
    // advance by this result.
    return kWorkPiece / layout.channels * layout.channels;
}

// A growing file in memory for libsndfile's encoder, which seeks back to
// complete the stream's header.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    sf_count_t position = 0;
};

// libsndfile hands the pointer given to sf_open_virtual back to each callback as user, here a
// MemoryFile. The lambdas capture nothing, which lets them convert to plain C function pointers.
SF_VIRTUAL_IO MemoryIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* user) {
        return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
    };
    io.seek = [](sf_count_t offset, int whence, void* user) {
        auto* f = static_cast<MemoryFile*>(user);
        const sf_count_t base = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? f->position
                                                     : static_cast<sf_count_t>(f->bytes.size());
        // A position before the start becomes 0; one past the end is allowed, and the file grows
        // only when something is written there.
        f->position = std::max<sf_count_t>(0, base + offset);
        return f->position;
    };
    io.read = [](void* out, sf_count_t count, void* user) {
        auto* f = static_cast<MemoryFile*>(user);
        const sf_count_t size = static_cast<sf_count_t>(f->bytes.size());
        // Gives 0 at the end and also when the position lies beyond it, where the difference is
        // negative.
        const sf_count_t n = std::clamp<sf_count_t>(size - f->position, 0, count);
        std::memcpy(out, f->bytes.data() + f->position, static_cast<size_t>(n));
        f->position += n;
        return n;
    };
    io.write = [](const void* in, sf_count_t count, void* user) {
        auto* f = static_cast<MemoryFile*>(user);
        // The file grows only if the write passes its end. Writing 20 bytes at position 10 of 100
        // replaces bytes 10 to 29 and keeps the length, which is how the header is completed in
        // place.
        const size_t end = static_cast<size_t>(f->position + count);
        if (end > f->bytes.size())
            f->bytes.resize(end);
        std::memcpy(f->bytes.data() + f->position, in, static_cast<size_t>(count));
        f->position += count;
        return count;
    };
    io.tell = [](void* user) { return static_cast<MemoryFile*>(user)->position; };
    return io;
}

std::vector<unsigned char> EncodeFlac(const std::string& fileName, const AudioLayout& layout,
                                      int count, const std::function<WavePiece(int, int)>& piece,
                                      TRunControl* control) {
    const WaveSampleFormat format = layout.format;
    if (format == WaveSampleFormat::Float32)
        throw TWaveError(
            "Can not write " + fileName + ": FLAC holds 16- or 24-bit samples, no float", fileName);
    // Declared before the handle and so destroyed after it: when an exception closes the encoder,
    // its last writes still find this object alive.
    MemoryFile memory;
    SF_VIRTUAL_IO io = MemoryIo();
    SF_INFO info{};
    info.samplerate = static_cast<int>(std::min<uint32_t>(layout.rate, INT_MAX));
    info.channels = layout.channels;
    info.format =
        SF_FORMAT_FLAC | (format == WaveSampleFormat::Pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
    // The deleter closes the encoder if a stop or an error leaves the loop early.
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(
        sf_open_virtual(&io, SFM_WRITE, &info, &memory), sf_close);
    if (file == nullptr)
        throw TWaveError("Can not write " + fileName + ": " + sf_strerror(nullptr), fileName);
    // libsndfile takes integers at 32-bit full scale.
    const int shift = format == WaveSampleFormat::Pcm16 ? 16 : 8;
    std::vector<int> scaled;
    for (int done = 0; done < count;) {
        PollRun(control, done, count);
        const int n = std::min(PieceSamples(layout), count - done);
        const WavePiece p = piece(done, n);
        scaled.resize(static_cast<size_t>(n));
        // Shifted as unsigned, so the bits of a negative sample move up unchanged: in 16 bits 1
        // becomes 65536 and -1 becomes -65536.
        for (int k = 0; k < n; ++k)
            scaled[static_cast<size_t>(k)] =
                static_cast<int>(static_cast<uint32_t>(p.ints[k]) << shift);
        if (sf_write_int(file.get(), scaled.data(), n) != n)
            throw TWaveError("Can not write " + fileName + ": " + sf_strerror(file.get()),
                             fileName);
        done += n;
    }
    // Closing completes the stream's header.
    if (sf_close(file.release()) != 0)
        throw TWaveError("Can not write " + fileName + ": the encoder could not finish", fileName);
    // Taken after the close, when the encoder has written its last bytes. The explicit move avoids
    // a copy, which returning a member of a local object would otherwise make.
    return std::move(memory.bytes);
}

} // namespace

int SampleBytes(WaveSampleFormat format) {
    switch (format) {
    case WaveSampleFormat::Pcm16:
        return 2;
    case WaveSampleFormat::Pcm24:
        return 3;
    case WaveSampleFormat::Float32:
        break;
    }
    return 4;
}

// The 64 bytes reserved cover the larger, 58-byte float header. For 16 bits the limit is
// 2147483615 samples, just below INT_MAX; for float it is 1073741807.
int MaxWaveSamples(WaveSampleFormat format) {
    // Room for the header within the 32-bit RIFF length.
    return static_cast<int>(std::min<uint64_t>(INT_MAX, (UINT32_MAX - 64) / SampleBytes(format)));
}

void WriteAudioFile(const std::string& fileName, const AudioLayout& layout, int count,
                    const std::function<WavePiece(int, int)>& piece, TRunControl* control,
                    std::vector<unsigned char>* memory) {
    if (layout.container == WaveContainer::Flac) {
        // Encoding comes first, so a stop or an encoder error here happens before a file has been
        // created.
        std::vector<unsigned char> bytes = EncodeFlac(fileName, layout, count, piece, control);
        if (memory != nullptr) {
            *memory = std::move(bytes);
            return;
        }
        FileWriter out(fileName, control);
        if (!out.IsOpen())
            Fail("Can not create ", fileName, out);
        WriteAndCommit(out, fileName, bytes, control);
        return;
    }
    // Checked before the header is built, whose 32-bit lengths rely on it, and before a file is
    // opened.
    if (count > MaxWaveSamples(layout.format))
        throw TWaveError("Too many samples for a wave file: " + fileName, fileName);
    // Stays empty when the bytes go to memory, which is also how the end of the function knows
    // there is nothing to commit.
    std::optional<FileWriter> out;
    if (memory == nullptr) {
        out.emplace(fileName, control);
        if (!out->IsOpen())
            Fail("Can not create ", fileName, *out);
    }
    // Appends to memory, after whatever the vector already holds, or writes to the open file.
    const auto put = [&](const std::vector<unsigned char>& bytes) {
        if (memory != nullptr)
            memory->insert(memory->end(), bytes.begin(), bytes.end());
        else if (!out->Write(bytes.data(), bytes.size()))
            Fail("Can not write ", fileName, *out);
    };
    // The lengths are final from the start, so nothing has to be patched later; in return the loop
    // must deliver exactly count samples. The same vector then serves as the buffer for each
    // piece.
    std::vector<unsigned char> bytes =
        WaveHeader(layout.format, layout.rate, static_cast<uint32_t>(count),
                   static_cast<uint16_t>(layout.channels));
    put(bytes);
    // A stop leaves the writer uncommitted, which removes its temporary file.
    for (int done = 0; done < count;) {
        PollRun(control, done, count);
        const int n = std::min(PieceSamples(layout), count - done);
        PutSamples(layout.format, piece(done, n), n, bytes);
        put(bytes);
        done += n;
    }
    // Committed only after the last piece, when the file holds all the data its header announces.
    if (out && !out->Commit())
        Fail("Can not write ", fileName, *out);
}
