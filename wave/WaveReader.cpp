/*
 * Turns a path, a block of bytes or an open descriptor into a decoder with a known channel count,
 * sample rate and frame count, then hands out frames in file order. The three ways of opening
 * differ only in how they fill m_Source; all end in Parse, which sniffs the first bytes, looks for
 * a wave header and goes on to OpenOurs or OpenLibrary. Both decoders read from the shared
 * m_Source. Read moves m_iFramesRead forward, and DamageNote compares it with m_iFrames, so the
 * note means something only after reading has stopped. Nothing resets that position, so a reader
 * serves one file.
 */
#include "wave/WaveReader.h"

#include "platform/Text.h"
#include "wave/PcmDecoder.h"
#include "wave/SndfileDecoder.h"
#include "wave/WaveError.h"
#include "wave/WaveFormat.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Decides how far a wave header is believed: Foreign skips the tag search, since "fmt " and "data"
// could turn up by chance in such a file, and only RiffWave makes a bad layout a reason to refuse
// before libsndfile is tried.
enum class Container {
    RiffWave, // "RIFF" and "WAVE"
    Foreign,  // another container that says what it is in its first bytes
    Unknown,  // anything else: the tag search may still find a wave header
};

Container Sniff(const unsigned char* head, size_t n) {
    if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return Container::RiffWave;
    // Big-endian wave, RF64, BWF-64, AIFF, FLAC, Ogg, CAF, Wave64, MP3 with a tag.
    for (const char* magic :
         {"RIFX", "RF64", "BW64", "FORM", "fLaC", "OggS", "caff", "riff", "ID3"})
        if (n >= std::strlen(magic) && std::memcmp(head, magic, std::strlen(magic)) == 0)
            return Container::Foreign;
    return Container::Unknown;
}

// Serves messages only; no decoding choice depends on it. A tag without a case is shown in hex, so
// 0x31 gives "format tag 0x0031".
std::string CodingName(uint16_t coding) {
    switch (coding) {
    case kWaveFormatPcm:
        return "PCM";
    case kWaveFormatFloat:
        return "float";
    case 2:
        return "ADPCM";
    case 6:
        return "A-law";
    case 7:
        return "mu-law";
    case 0x11:
        return "IMA ADPCM";
    case 0x55:
        return "MP3";
    case kWaveFormatExtensible:
        return "extensible-format";
    default:
        return Format("format tag 0x%04X", coding);
    }
}

// "a wave file of 4 channels of 12-bit PCM samples in frames of 8 bytes"
std::string Layout(const WaveFormat& f, uint16_t coding) {
    return Format("a wave file of %u %s of %u-bit %s samples in frames of %u bytes", f.Channels,
                  f.Channels == 1 ? "channel" : "channels", f.BitsPerSample,
                  CodingName(coding).c_str(), f.BlockAlign);
}

// Why libsndfile could not decode a wave file of this layout exactly,
// or empty when it can.
std::string LayoutFault(const WaveFormat& f, uint16_t coding) {
    // Codings other than PCM and float pass with any sample width and frame size, because a
    // compressed block does not follow from bits times channels.
    if (f.Channels == 0)
        return "a frame needs at least one channel";
    if (coding == kWaveFormatFloat && f.BitsPerSample != 32 && f.BitsPerSample != 64)
        return "float samples have 32 or 64 bits";
    if (coding == kWaveFormatPcm && (f.BitsPerSample < 8 || f.BitsPerSample > 32))
        return "PCM samples have 8 to 32 bits";
    // Sample widths round up to whole bytes: 4 channels of 12 bits give 4 x ((12 + 7) / 8) = 8
    // bytes.
    const int frameBytes = f.Channels * ((f.BitsPerSample + 7) / 8);
    if ((coding == kWaveFormatPcm || coding == kWaveFormatFloat) && f.BlockAlign != frameBytes)
        return Format("such frames take %d bytes", frameBytes);
    return {};
}

// Frames a compressed file of `bytes` bytes can plausibly hold per channel;
// a header that claims more is counted by decoding.
long long PlausibleFrames(long long bytes) {
    // The floor of 65536 bytes keeps tiny files from being counted needlessly: 1000 bytes still
    // allow 16777216 frames, while 1000000 bytes allow 256000000.
    return std::max<long long>(bytes, 1 << 16) * 256;
}

constexpr int kCountPiece = 1 << 12;

} // namespace

WaveReader::~WaveReader() = default;

void WaveReader::Fail(const std::string& why, int systemError) const {
    throw TWaveError("Can not load " + m_sFileName + ": " + why, m_sFileName, systemError);
}

void WaveReader::Open(const std::string& fileName, TRunControl* control) {
    // Set before the source is opened, because Fail builds its message from it.
    m_sFileName = fileName;
    if (const int error = m_Source.Open(fileName, control); error != 0)
        Fail(std::strerror(error), error);
    Parse();
}

void WaveReader::OpenBytes(const unsigned char* data, size_t size, const std::string& name) {
    m_sFileName = name;
    m_Source.Borrow(data, size);
    Parse();
}

void WaveReader::OpenDescriptor(int descriptor, long long start, const std::string& name) {
    m_sFileName = name;
    if (const int error = m_Source.OpenDescriptor(descriptor, start); error != 0)
        Fail(std::strerror(error), error);
    Parse();
}

void WaveReader::Parse() {
    unsigned char head[12];
    const long long n = m_Source.ReadAt(0, head, sizeof head);
    if (n < 0)
        Fail(std::strerror(errno), errno);
    if (n == 0)
        Fail("the file is empty");
    const Container container = Sniff(head, static_cast<size_t>(n));
    WaveFormat fmt{};
    int dataOffset = 0;
    uint16_t coding = 0;
    // A failed read counts as zero bytes here, so ReadWaveHeader sees it as the end of the file
    // and finds no header.
    const auto readAt = [this](long offset, unsigned char* out, size_t size) {
        return static_cast<size_t>(std::max(0LL, m_Source.ReadAt(offset, out, size)));
    };
    const int declared =
        container == Container::Foreign ? 0 : ReadWaveHeader(readAt, fmt, dataOffset, &coding);
    // A declared length of 0 stands for both a missing header and an empty data chunk; either way
    // libsndfile gets its try.
    if (declared != 0 && coding == kWaveFormatPcm &&
        (fmt.BitsPerSample == 8 || fmt.BitsPerSample == 16)) {
        // With one or two channels the header's frame size is disregarded, as OpenOurs works it
        // out from channels and sample width: 16-bit mono with a BlockAlign of 4 is read in frames
        // of 2 bytes. From three channels on a mismatch is refused.
        if (fmt.Channels == 0 || (fmt.Channels > 2 && !LayoutFault(fmt, coding).empty()))
            Fail(Layout(fmt, coding) + ": " + LayoutFault(fmt, coding));
        m_iChannels = fmt.Channels;
        m_iRate = fmt.SampleRate;
        // The length comes back signed, so the cast restores those of 2 GiB and more: -1 becomes
        // 4294967295.
        OpenOurs(dataOffset, static_cast<uint32_t>(declared), fmt.BitsPerSample / 8);
    } else {
        const bool ours = declared != 0 && container == Container::RiffWave;
        if (ours && !LayoutFault(fmt, coding).empty())
            Fail(Layout(fmt, coding) + ": " + LayoutFault(fmt, coding));
        // Stays empty for a foreign container, or a header found outside RIFF/WAVE; the message
        // then gives only libsndfile's reason.
        std::string found;
        if (ours)
            found = Layout(fmt, coding);
        else if (container == Container::Unknown && declared == 0)
            found = "not a sound file of a format that can be read";
        OpenLibrary(m_Source.Size(), found);
        // Can be checked only now, since OpenLibrary has replaced channels and rate with
        // libsndfile's values.
        if (ours &&
            (static_cast<uint32_t>(m_iChannels) != fmt.Channels || m_iRate != fmt.SampleRate))
            Fail(Format("%s at %u Hz, which libsndfile reads as %d channels at %u Hz",
                        Layout(fmt, coding).c_str(), fmt.SampleRate, m_iChannels, m_iRate));
    }
    if (m_iRate == 0 || m_iRate > INT_MAX)
        Fail(Format("the sample rate %u is not usable", m_iRate));
    if (m_iFrames == 0)
        Fail(m_sDescription + " without a single whole frame of samples");
}

void WaveReader::OpenOurs(long long dataOffset, uint32_t declaredBytes, int sampleBytes) {
    m_sDescription = Format("%d-bit PCM wave", 8 * sampleBytes);
    const long long frameBytes = static_cast<long long>(m_iChannels) * sampleBytes;
    // The count comes from what the file holds, never from the declared
    // length alone: a forged header must not make us allocate.
    const long long size = m_Source.Size();
    // Both divisions drop a partial last frame. For 16-bit stereo with 1000 bytes declared, data
    // at 44 and a file of 444 bytes, this is min(250, 100) = 100. Data starting beyond the end
    // gives 0, which Parse refuses.
    const long long frames = std::min<long long>(declaredBytes / frameBytes,
                                                 std::max(0LL, size - dataOffset) / frameBytes);
    if (frames > INT_MAX)
        Fail(Format("%lld frames, more than a signal holds (%d)", frames, INT_MAX));
    m_iFrames = static_cast<int>(frames);
    m_pDecoder = std::make_unique<TPcmDecoder>(m_Source, dataOffset, m_iChannels, sampleBytes);
}

void WaveReader::OpenLibrary(long long fileBytes, const std::string& found) {
    auto decoder = std::make_unique<TSndfileDecoder>(m_Source);
    if (!decoder->Opened())
        Fail(found.empty() ? decoder->Reason() : found + " (" + decoder->Reason() + ")");
    m_bLibrary = true;
    m_iChannels = decoder->Channels();
    // A negative rate becomes 0, which Parse then refuses.
    m_iRate = static_cast<uint32_t>(std::max(0, decoder->SampleRate()));
    m_sDescription = decoder->Description();
    // Taken before the move below empties `decoder`; the move itself must precede CountByDecoding,
    // which decodes through m_pDecoder.
    long long frames = decoder->Frames();
    m_pDecoder = std::move(decoder);
    if (frames <= 0 || frames > PlausibleFrames(fileBytes))
        frames = CountByDecoding();
    if (frames > INT_MAX)
        Fail(Format("%s of %lld frames, more than a signal holds (%d)", m_sDescription.c_str(),
                    frames, INT_MAX));
    m_iFrames = static_cast<int>(frames);
}

long long WaveReader::CountByDecoding() {
    // Room for every channel of a piece, as kAllChannels writes interleaved samples. Its size
    // depends on the channel count, not on the claimed length.
    std::vector<double> piece(static_cast<size_t>(kCountPiece) * static_cast<size_t>(m_iChannels));
    long long frames = 0;
    for (int got; (got = m_pDecoder->Decode(piece.data(), kCountPiece, kAllChannels)) > 0;)
        frames += got;
    // Decoded again from the start by a fresh decoder.
    m_pDecoder.reset();
    auto decoder = std::make_unique<TSndfileDecoder>(m_Source);
    if (!decoder->Opened())
        Fail(decoder->Reason());
    m_pDecoder = std::move(decoder);
    return frames;
}

int WaveReader::Read(double* out, int count, int channel) {
    // Caps the request at the frame count settled on opening, so a buffer sized by FrameCount() is
    // never overrun, even if the decoder could go on.
    count = std::min(count, m_iFrames - m_iFramesRead);
    if (count <= 0)
        return 0;
    const int got = m_pDecoder->Decode(out, count, channel);
    m_iFramesRead += got;
    return got;
}

std::string WaveReader::DamageNote() const {
    const std::string fault = m_bLibrary ? m_pDecoder->Fault() : std::string();
    if (!m_bLibrary || (fault.empty() && m_iFramesRead >= m_iFrames))
        return {};
    // The total is left out when all expected frames were read: after CountByDecoding the count
    // itself may end at the damage, and "frame 500 of 500" would look like a whole file.
    const std::string where = m_iFramesRead < m_iFrames
                                  ? Format("frame %d of %d", m_iFramesRead, m_iFrames)
                                  : Format("frame %d", m_iFramesRead);
    if (fault.empty())
        return Format("%s ends early: reading stopped at %s; the frames before it are loaded",
                      m_sFileName.c_str(), where.c_str());
    return Format("%s is damaged: reading stopped at %s (%s); the frames before it are loaded",
                  m_sFileName.c_str(), where.c_str(), fault.c_str());
}
