#pragma once
// The signal block: a vector of double samples with the attributes that say
// how to read it (start abscissa, sampling interval, unit, domain).
//
// Every operation works in place on the block it is called on (the target);
// a block passed as argument is only read unless stated otherwise, and every
// operation that changes the target returns it.
//
// Preconditions (equal sizes, index ranges, power-of-two sizes, complex
// domain) are programming-error checks that stop the program; callers must
// test user input themselves before calling. Allocation failure throws
// std::bad_alloc; a block is never left with a null array and a non-zero
// size.
//
// The long operations (transforms, gap filling, histogram, convolution) take
// the run control of the run they belong to and poll it; a stop request
// throws RunStopped there and leaves the block exactly as it was.
//
// A block belongs to one session at a time: only the thread running that
// session's work may touch it.
//
// Domains: dmTime is a plain real signal. dmComp is a complex spectrum in the
// split layout: for N samples and H = N / 2, samples 0 .. H-1 are the real
// parts of bins 0 .. H-1 and samples H .. N-1 their imaginary parts, except
// that sample H holds the real Nyquist bin. dmPower is a power spectrum in
// the first half; its default range ends at (N - 1) / 2.
#include <string>
#include <string_view>

class ICanvas;
class TRunControl;
struct CanvasRect;

enum TDomain : unsigned char { dmTime = 0, dmComp = 1, dmPower = 2 };

// The domain's name in listings: "time", "complex" or "power".
const char* DomainName(TDomain domain);

// Result of Block::MinMax: the extremes and their (earliest) indices.
struct BlockExtremes {
    double dMax;
    double dMin;
    int iMax;
    int iMin;
};

class Block {
public:
    static constexpr int kUnitLength = 10;

    Block();
    // n >= 0 zeroed samples, default attributes.
    explicit Block(int n);
    // Takes `samples`, an array of n samples (signal/Samples.h), as its own;
    // default attributes.
    Block(double* samples, int n) noexcept;
    // Copies the samples only; the attributes get their defaults.
    Block(const Block& b);
    Block& operator=(const Block&) = delete;
    virtual ~Block();

    // Exchanges samples and attributes with `other`.
    void Swap(Block& other) noexcept;
    // Takes `samples`, an array of GetSize() samples (signal/Samples.h), as
    // its own and gives back the array it held, which the caller then owns.
    double* ExchangeSamples(double* samples) noexcept;

    // Takes the start, interval, unit, domain and range check of `from`.
    void TakeAttributes(const Block& from);

    int GetSize() const { return m_iSize; }
    // Releases the samples, allocates n >= 0 zeroed ones and resets every
    // attribute to its default, also when n equals the current size. When
    // the allocation throws, the block is left as it was.
    void SetSize(int n);
    // Keeps the first min(n, size) samples and every attribute; samples
    // from the old size on are zero. A large array grows or shrinks in place
    // where the system can remap it. When the allocation throws, the block
    // is left as it was.
    void Resize(int n);

    double* Data() { return m_pData; }
    const double* Data() const { return m_pData; }

    // Sample i. Outside 0 .. size-1 this is a programming error while range
    // checking is on; while it is off it is a shared scratch sample reset to
    // 0.0 on every such access (reads give 0.0, writes are lost).
    double& At(int i);
    double At(int i) const;

    double& Start() { return m_dStart; }
    double Start() const { return m_dStart; }
    double& Interval() { return m_dInterval; }
    double Interval() const { return m_dInterval; }
    TDomain& Domain() { return m_eDomain; }
    TDomain Domain() const { return m_eDomain; }
    bool& DoCheckRange() { return m_bDoCheckRange; }
    bool DoCheckRange() const { return m_bDoCheckRange; }
    // At most kUnitLength characters.
    std::string Unit() const;
    // Stores the first kUnitLength characters of `unit`.
    void SetUnit(std::string_view unit);

    // The range rule of every range operation: a negative iKf means the last
    // index (of the first half for dmPower); afterwards 0 <= iKd < size and
    // iKf < size must hold. iKd > iKf is an empty range.
    void NormalizeRange(int& iKd, int& iKf) const;

    // Target samples iKn + k = src samples iKd + k for k = 0 .. iKf - iKd;
    // the range is normalized against the target. src may be this block.
    Block& CopyFrom(const Block& src, int iKd, int iKf, int iKn);
    // Samples iKd .. iKf become v; an empty range does nothing.
    Block& Fill(double v, int iKd, int iKf);
    // Non-empty range; ties go to the earliest index.
    BlockExtremes MinMax(int iKd, int iKf) const;
    // Non-empty range.
    double Mean(int iKd, int iKf) const;

    // Elementwise arithmetic; Add, Subtract, Multiply and Divide require equal
    // sizes, Biggest trusts its caller. Multiply is the complex product when
    // both blocks are dmComp. Divide gives 0 where the divisor is 0. Biggest
    // keeps the larger of the two samples.
    Block& Add(const Block& bOper);
    Block& Subtract(const Block& bOper);
    Block& Multiply(const Block& bOper);
    Block& Divide(const Block& bOper);
    Block& Biggest(const Block& bOper);

    Block& AddValue(double v);
    Block& MultiplyValue(double v);
    Block& Abs();
    // x >= 0 becomes sqrt(x), x < 0 becomes -sqrt(-x).
    Block& SignedSqrt();
    // Clamps into [min(a, b), max(a, b)]; a sample that is not a number
    // becomes the lower bound.
    Block& Limit(double a, double b);
    // 10 log10(x); samples that are not positive get 10 log10 of the smallest
    // positive sample below 1e38 (searched once, when the first one is met);
    // without such a sample the conversion stops there.
    Block& ToDecibel();
    Block& FromDecibel();
    // Running sum.
    Block& Integral();
    // Sample 0 becomes 0, sample i the difference x[i] - x[i-1].
    Block& Derivative();
    // Subtracts the mean of the default range.
    Block& Center();

    // Forward transform in place: N >= 2 a power of two real samples become
    // the split spectrum scaled by 2 / sqrt(N); interval 1 / (N interval),
    // domain dmComp, unit "sec"/"s" (any case) becomes "Hz".
    Block& FFT(TRunControl* control = nullptr);
    // Inverse of FFT(): N a power of two; domain dmTime, "Hz" becomes "sec".
    Block& InverseFFT(TRunControl* control = nullptr);

    // Fills every run of exact zeros with a non-zero sample on both sides by
    // linear interpolation.
    Block& LinkZeros(TRunControl* control = nullptr);
    // Fills runs of zeros by a cubic with flat ends; closed treats the block
    // as one period, so the runs at both ends are filled as one.
    Block& HermiteZeros(bool closed, TRunControl* control = nullptr);
    // Counts samples iKd .. iKf of this block into the bins of target, whose
    // start is the lower edge of bin 0 and whose interval is the bin width;
    // values below go to bin 0, above to the last bin. Counts add up.
    void Histogram(Block& target, int iKd, int iKf, TRunControl* control = nullptr) const;
    // Centred convolution with the kernel (h = K / 2), each output the
    // ascending sum over the kernel; the kernel is only read and may be this
    // block.
    Block& Convolve(const Block& kernel, TRunControl* control = nullptr);
    // Magnitude and phase in degrees of the bins of this spectrum into
    // module and phase, which must hold size / 2 samples each; they get this
    // block's start and interval.
    void ModPhase(Block& module, Block& phase) const;
    // Three-tap window (-0.25, 0.5, -0.25) on both halves of a dmComp block.
    Block& HammingWindow();
    // Squared magnitudes into the first half, zeros in the second; domain
    // becomes dmPower.
    Block& PowerSpectrum();
    // FFT(), optional HammingWindow(), PowerSpectrum(), optional ToDecibel().
    Block& SpectralDensity(bool hamming, bool decibel, TRunControl* control = nullptr);

    // Draws the default range as a line plot into `rect` (labels included):
    // white background, silver frame, a dotted gray grid of gridX by gridY
    // cells, a gray zero line when low < 0 < high, the curve in black (one
    // min-to-max stroke per pixel column when there are at least as many
    // samples as columns, small circles on the points when they lie more than
    // 3 pixels apart) and the values of the upper and lower edge as text.
    // Requires a size > 0 and at least two samples in the default range
    // (PlotSampleCount() >= 2), low < high and grids of at least 1.
    void Draw(ICanvas& canvas, const CanvasRect& rect, double low, double high, int gridX,
              int gridY) const;

private:
    void Release();
    void LinkZerosInPlace(TRunControl* control);
    void HermiteZerosInPlace(bool closed, TRunControl* control);

    int m_iSize = 0;
    double* m_pData = nullptr;
    double m_dStart = 0.0;
    double m_dInterval = 1.0;
    TDomain m_eDomain = dmTime;
    // Mutable so that a convolution can read zeros beyond a const kernel.
    mutable bool m_bDoCheckRange = true;
    // The sample that unchecked accesses outside the block read and write.
    double m_dOutside = 0.0;
    char m_szUnit[kUnitLength + 1] = {};
};

// A named signal as kept by the registry: owns exactly one Block.
class TBlock {
public:
    // An empty block sized with SetSize(size), then given interval and unit.
    TBlock(int size, double interval, std::string_view unit);
    TBlock(const TBlock&) = delete;
    TBlock& operator=(const TBlock&) = delete;
    virtual ~TBlock();

    Block& GetBlock() { return m_Block; }
    const Block& GetBlock() const { return m_Block; }

private:
    Block m_Block;
};
