#pragma once
// What decodes the frames of one opened audio file: our own reader of 8-
// and 16-bit PCM wave files (PcmDecoder.h) or libsndfile for everything
// else (SndfileDecoder.h). WaveReader picks one when it opens a file.
//
// Values come on the 16-bit scale whatever the format: an 8-bit sample b
// is (b - 128) x 256, a 16-bit one its value, a 24-bit one v / 256, a
// 32-bit one v / 65536, a float f is f x 32768; nothing is rounded or
// clamped. One thread at a time.
#include <cstdint>
#include <string>

// Read all channels, interleaved, in place of one.
inline constexpr int kAllChannels = -1;

class TWaveDecoder {
public:
    virtual ~TWaveDecoder() = default;
    // Decodes up to `frames` of the next frames into `out`: the sample of
    // `channel` (0 ..) of each frame, or with kAllChannels every sample of
    // each frame in file order. Returns the frames decoded; fewer than asked
    // when the file holds no more.
    virtual int Decode(double* out, int frames, int channel) = 0;
    // Why decoding stopped before the end of the stream (the decoder lost
    // its way in damaged data); empty while it did not.
    virtual std::string Fault() const { return {}; }
};
