/*
 * Decodes audio through libsndfile, which pulls its bytes from a TWaveSource by way of callbacks.
 * The constructor opens the source and keeps either the header's values or the reason for failure;
 * Decode needs a successful open. Both of its paths go through ReadFrames, which notes a fault,
 * and then scale the doubles. The callbacks and the decoder share one Position, so successive
 * Decode calls carry on where the last one ended.
 */
#include "wave/SndfileDecoder.h"

#include <sndfile.h>

namespace {

// libsndfile's name of a major format or a subtype; empty when it has none.
std::string FormatName(int format, int command) {
    SF_FORMAT_INFO info{};
    info.format = format;
    // The format code goes in and the name comes back in the same struct; a result other than 0
    // means the library does not know the code.
    if (sf_command(nullptr, command, &info, sizeof info) != 0 || info.name == nullptr)
        return {};
    return info.name;
}

// The two masks split the code into container and coding, and byte order bits fall outside both.
std::string Describe(int format) {
    std::string text = FormatName(format & SF_FORMAT_TYPEMASK, SFC_GET_FORMAT_INFO);
    const std::string subtype = FormatName(format & SF_FORMAT_SUBMASK, SFC_GET_FORMAT_INFO);
    if (!subtype.empty())
        text += (text.empty() ? "" : ", ") + subtype;
    return text;
}

// libsndfile's message without its "Error : " and final full stop:
// "flac decoder lost sync".
std::string LibraryText(std::string text) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    if (text.rfind("Error : ", 0) == 0)
        text.erase(0, 8);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// Doubles come normalised: full scale is 1, so 32768 puts them on the
// 16-bit scale. Both are powers of two: every integer sample stays exact.
constexpr double kScale = 32768.0;

} // namespace

// libsndfile reads the source through these, at the decoder's own offset.
SF_VIRTUAL_IO TSndfileDecoder::SourceIo() {
    // The callbacks capture nothing, as they must convert to plain C function pointers; their
    // state arrives through the user pointer.
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* user) {
        return static_cast<sf_count_t>(static_cast<Position*>(user)->source->Size());
    };
    io.seek = [](sf_count_t offset, int whence, void* user) -> sf_count_t {
        auto* p = static_cast<Position*>(user);
        const sf_count_t base = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? p->offset
                                                     : p->source->Size();
        // A seek before the start is refused and leaves the offset as it was.
        if (base + offset < 0)
            return -1;
        p->offset = base + offset;
        return p->offset;
    };
    io.read = [](void* out, sf_count_t count, void* user) {
        auto* p = static_cast<Position*>(user);
        const long long got = p->source->ReadAt(p->offset, static_cast<unsigned char*>(out),
                                                static_cast<size_t>(count));
        // A failed read and the end of the source both reach the library as 0 bytes, with the
        // offset unmoved.
        if (got <= 0)
            return static_cast<sf_count_t>(0);
        p->offset += got;
        return static_cast<sf_count_t>(got);
    };
    io.write = [](const void*, sf_count_t, void*) { return static_cast<sf_count_t>(0); };
    io.tell = [](void* user) -> sf_count_t { return static_cast<Position*>(user)->offset; };
    return io;
}

TSndfileDecoder::TSndfileDecoder(const TWaveSource& source) : m_Position{&source, 0} {
    SF_INFO info{};
    SF_VIRTUAL_IO io = SourceIo();
    // The library keeps the address of m_Position until sf_close, so this object must stay where
    // it is; copying is deleted in the class.
    m_pFile = sf_open_virtual(&io, SFM_READ, &info, &m_Position);
    if (m_pFile == nullptr) {
        // With no handle to ask, a null argument fetches the error of the failed open.
        m_sReason = sf_strerror(nullptr);
        return;
    }
    m_iChannels = info.channels;
    m_iRate = info.samplerate;
    m_lFrames = info.frames;
    m_sDescription = Describe(info.format);
}

TSndfileDecoder::~TSndfileDecoder() {
    if (m_pFile != nullptr)
        sf_close(m_pFile);
}

int64_t TSndfileDecoder::ReadFrames(double* out, int frames) {
    const sf_count_t got = sf_readf_double(m_pFile, out, frames);
    // A short read at the ordinary end carries no error and is no fault. The first fault is kept,
    // and later ones do not overwrite it.
    if (got < frames && m_sFault.empty() && sf_error(m_pFile) != SF_ERR_NO_ERROR)
        m_sFault = LibraryText(sf_strerror(m_pFile));
    return got;
}

int TSndfileDecoder::Decode(double* out, int frames, int channel) {
    if (channel == kAllChannels) {
        const sf_count_t got = ReadFrames(out, frames);
        // Here out holds interleaved samples and needs room for frames times channels. A value of
        // 0.5 becomes 16384.
        for (sf_count_t k = 0; k < got * m_iChannels; ++k)
            out[k] *= kScale;
        return static_cast<int>(got);
    }
    // The library delivers only whole frames, so one channel is picked out of a buffer: in stereo,
    // channel 1 of frame 3 is at index 1 + 3 * 2 = 7.
    m_Buffer.resize(static_cast<size_t>(frames) * static_cast<size_t>(m_iChannels));
    const sf_count_t got = ReadFrames(m_Buffer.data(), frames);
    const double* p = m_Buffer.data() + channel;
    for (sf_count_t k = 0; k < got; ++k)
        out[k] = p[k * m_iChannels] * kScale;
    return static_cast<int>(got);
}
