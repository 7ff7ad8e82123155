#pragma once
// Short-time spectra of a real signal: the power of the bins of windowed
// frames of N samples (N a power of two), each frame one forward transform
// of the library (Block::FFT). Frames stand alone, so the pool's pieces give
// the same bits at any thread count.
//
// Two forms use it: scipy.signal.spectrogram's power spectral density of
// evenly stepped segments (the Python module), and the spectrogram picture's
// columns (signal/Spectrogram.h).
//
// Any thread may call these; the samples must stay unchanged meanwhile.
// A stop request of `control` ends the work with RunStopped (the output is
// then partly written).
#include <cstdint>
#include <vector>

class Block;
class TRunControl;

// The smallest and largest frame the transforms take here.
constexpr int kMinFrame = 4;
constexpr int kMaxFrame = 1 << 24;

// The periodic Hann window of n values, 0.5 - 0.5 cos(2 pi k / n): scipy's
// get_window("hann", n).
std::vector<double> HannWindow(int n);
// The periodic Tukey window of n values with the cosine fraction alpha:
// scipy's get_window(("tukey", alpha), n). alpha <= 0 is flat, alpha >= 1
// the Hann window.
std::vector<double> TukeyWindow(int n, double alpha);

// The power |X_k|^2 of bins 0 .. N/2 of windowed frames of one signal, X the
// unscaled transform (X_k = sum of w[n] x[n] e^(-2 pi i k n / N)). One
// object per thread (it keeps the frame's work block).
class TFramePower {
public:
    // window.size() is N, a power of two from kMinFrame to kMaxFrame.
    TFramePower(const double* samples, std::int64_t count, const std::vector<double>& window);
    TFramePower(const TFramePower&) = delete;
    TFramePower& operator=(const TFramePower&) = delete;
    ~TFramePower();

    int Size() const { return m_iSize; }
    int Bins() const { return m_iSize / 2 + 1; }
    // The frame of samples first .. first + N - 1 (samples outside the
    // signal count as 0); with removeMean the frame's mean is taken off
    // before the window. Writes Bins() values.
    void Power(std::int64_t first, bool removeMean, double* power);

private:
    const double* m_pSamples;
    std::int64_t m_lCount;
    const std::vector<double>* m_pWindow;
    int m_iSize;
    Block* m_pWork;
};

// The number of segments of N samples stepped by `step` (1 .. N) that fit
// into `count` samples: (count - (N - step)) / step, 0 when none fits.
std::int64_t SegmentCount(std::int64_t count, int N, std::int64_t step);

// scipy.signal.spectrogram(x, rate, window, nperseg=N, noverlap=N-step)
// with its defaults (the mean of each segment removed, one-sided power
// spectral density): power[k * segments + s] for bin k (0 .. N/2) and
// segment s = |X_k|^2 / (rate sum w^2), doubled for 0 < k < N/2.
void SegmentPowerDensity(const double* samples, std::int64_t count,
                         const std::vector<double>& window, std::int64_t step, double rate,
                         double* power, TRunControl* control);
