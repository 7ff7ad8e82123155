/*
 * Owns an array of double samples with its reading attributes and does the plain arithmetic on it
 * in place. Allocation comes from the sample helpers, and Release() is where an owned array is
 * freed, so the pointer and the size must change together. Operations over a range first pass
 * through NormalizeRange(), which resolves a negative end index and stops the program on a bad
 * one; elementwise operations simply run over the whole block. Operations between two blocks
 * compare sizes first, because their loops index both arrays with one counter.
 */
#include "signal/Block.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/Assert.h"
#include "platform/ThreadPool.h"
#include "signal/Samples.h"

Block::Block() = default;

Block::Block(int n) {
    SetSize(n);
}

Block::Block(double* samples, int n) noexcept : m_iSize(n), m_pData(samples) {}

// An empty source allocates nothing and leaves the default null array. The size is set last, once
// the array it describes is filled.
Block::Block(const Block& b) {
    if (b.m_iSize > 0) {
        m_pData = AllocateUninitialized(static_cast<std::size_t>(b.m_iSize));
        std::memcpy(m_pData, b.m_pData, sizeof(double) * static_cast<std::size_t>(b.m_iSize));
        m_iSize = b.m_iSize;
    }
}

Block::~Block() {
    Release();
}

// Moves pointers rather than samples, so it cannot run out of memory. m_dOutside stays behind
// because At() resets it before every use.
void Block::Swap(Block& other) noexcept {
    std::swap(m_iSize, other.m_iSize);
    std::swap(m_pData, other.m_pData);
    std::swap(m_dStart, other.m_dStart);
    std::swap(m_dInterval, other.m_dInterval);
    std::swap(m_eDomain, other.m_eDomain);
    std::swap(m_bDoCheckRange, other.m_bDoCheckRange);
    std::swap(m_szUnit, other.m_szUnit);
}

// The size is not touched, so a shorter array would let later loops run past its end.
double* Block::ExchangeSamples(double* samples) noexcept {
    std::swap(m_pData, samples);
    return samples;
}

void Block::TakeAttributes(const Block& from) {
    m_dStart = from.m_dStart;
    m_dInterval = from.m_dInterval;
    m_eDomain = from.m_eDomain;
    m_bDoCheckRange = from.m_bDoCheckRange;
    std::copy(std::begin(from.m_szUnit), std::end(from.m_szUnit), std::begin(m_szUnit));
}

void Block::Release() {
    FreeSamples(m_pData);
    m_pData = nullptr;
    m_iSize = 0;
}

void Block::SetSize(int n) {
    TONDRA_ASSERT(n >= 0);
    // Allocated first: when memory runs out the block keeps its samples.
    double* data = AllocateZeroed(static_cast<std::size_t>(n));
    // Release() sets the size to 0, so the new pointer and size are stored only after it.
    Release();
    m_dStart = 0.0;
    m_dInterval = 1.0;
    m_eDomain = dmTime;
    m_bDoCheckRange = true;
    m_szUnit[0] = '\0';
    m_pData = data;
    m_iSize = n;
}

void Block::Resize(int n) {
    TONDRA_ASSERT(n >= 0);
    if (n == m_iSize)
        return;
    // With no samples to keep, or none wanted, this is a plain allocation. Unlike SetSize() it
    // leaves the attributes alone.
    if (n == 0 || m_iSize == 0) {
        double* data = AllocateZeroed(static_cast<std::size_t>(n));
        Release();
        m_pData = data;
        m_iSize = n;
        return;
    }
    m_pData =
        ResizeSamples(m_pData, static_cast<std::size_t>(m_iSize), static_cast<std::size_t>(n));
    // m_iSize still holds the old size here and marks where the new tail begins, so it is updated
    // last. Growing from 4 to 6 clears samples 4 and 5.
    if (n > m_iSize)
        std::fill(m_pData + m_iSize, m_pData + n, 0.0);
    m_iSize = n;
}

double& Block::At(int i) {
    if (i >= 0 && i < m_iSize)
        return m_pData[i];
    TONDRA_ASSERT(!m_bDoCheckRange);
    // Cleared on each access, so a value written outside the block earlier is never read back.
    m_dOutside = 0.0;
    return m_dOutside;
}

double Block::At(int i) const {
    return const_cast<Block*>(this)->At(i);
}

std::string Block::Unit() const {
    return std::string(m_szUnit);
}

void Block::SetUnit(std::string_view unit) {
    // The buffer has one char more than kUnitLength, so a 12-character unit keeps 10 and its
    // terminator lands at index 10.
    const std::size_t n = std::min(unit.size(), static_cast<std::size_t>(kUnitLength));
    std::memcpy(m_szUnit, unit.data(), n);
    m_szUnit[n] = '\0';
}

// With 1024 samples a negative iKf becomes 511 for dmPower and 1023 otherwise. An empty block
// fails the check for every range, so callers that accept one must return before calling this.
void Block::NormalizeRange(int& iKd, int& iKf) const {
    if (iKf < 0)
        iKf = m_eDomain == dmPower ? (m_iSize - 1) >> 1 : m_iSize - 1;
    TONDRA_ASSERT(iKd >= 0 && iKd < m_iSize && iKf < m_iSize);
}

Block& Block::CopyFrom(const Block& src, int iKd, int iKf, int iKn) {
    NormalizeRange(iKd, iKf);
    // Unspaced: the condition as written is the failed check's message.
    // clang-format off
    TONDRA_ASSERT(iKf-iKd+iKn<m_iSize && iKn>=0 && iKd<=iKf);
    // clang-format on
    TONDRA_ASSERT(iKf < src.m_iSize);
    // The source may be this block with overlapping ranges, which memmove allows and memcpy does
    // not.
    std::memmove(m_pData + iKn, src.m_pData + iKd,
                 sizeof(double) * static_cast<std::size_t>(iKf - iKd + 1));
    return *this;
}

Block& Block::Fill(double v, int iKd, int iKf) {
    // The default range of an empty block is accepted here, since NormalizeRange() would stop the
    // program on it.
    if (m_iSize == 0 && iKd == 0 && iKf < 0)
        return *this;
    NormalizeRange(iKd, iKf);
    if (iKd <= iKf)
        std::fill(m_pData + iKd, m_pData + iKf + 1, v);
    return *this;
}

BlockExtremes Block::MinMax(int iKd, int iKf) const {
    NormalizeRange(iKd, iKf);
    TONDRA_ASSERT(iKd <= iKf);
    BlockExtremes e{m_pData[iKd], m_pData[iKd], iKd, iKd};
    for (int k = iKd + 1; k <= iKf; ++k) {
        const double v = m_pData[k];
        // Strict comparisons keep the earliest index on ties. Both extremes start from the same
        // sample, so one value can never be a new minimum and a new maximum at once.
        if (v < e.dMin) {
            e.dMin = v;
            e.iMin = k;
        } else if (v > e.dMax) {
            e.dMax = v;
            e.iMax = k;
        }
    }
    return e;
}

double Block::Mean(int iKd, int iKf) const {
    NormalizeRange(iKd, iKf);
    TONDRA_ASSERT(iKd <= iKf);
    double s = 0.0;
    for (int k = iKd; k <= iKf; ++k)
        s += m_pData[k];
    return s / (iKf - iKd + 1);
}

Block& Block::Add(const Block& bOper) {
    // Unspaced: the condition as written is the failed check's message.
    // clang-format off
    TONDRA_ASSERT(m_iSize==bOper.m_iSize);
    // clang-format on
    for (int i = 0; i < m_iSize; ++i)
        m_pData[i] += bOper.m_pData[i];
    return *this;
}

Block& Block::Subtract(const Block& bOper) {
    // Unspaced: the condition as written is the failed check's message.
    // clang-format off
    TONDRA_ASSERT(m_iSize==bOper.m_iSize);
    // clang-format on
    for (int i = 0; i < m_iSize; ++i)
        m_pData[i] -= bOper.m_pData[i];
    return *this;
}

Block& Block::Multiply(const Block& bOper) {
    // Unspaced: the condition as written is the failed check's message.
    // clang-format off
    TONDRA_ASSERT(m_iSize==bOper.m_iSize);
    // clang-format on
    if (m_eDomain == dmComp && bOper.m_eDomain == dmComp) {
        const int h = m_iSize / 2;
        double* re = m_pData;
        double* im = m_pData + h;
        const double* ore = bOper.m_pData;
        const double* oim = bOper.m_pData + h;
        for (int i = 0; i < h; ++i) {
            // All four parts are read before either is written: the imaginary part needs the old
            // re[i], and bOper may be this block. For example, 1+2i times 3+4i gives -5+10i.
            const double a = re[i], b = im[i], c = ore[i], d = oim[i];
            re[i] = a * c - b * d;
            im[i] = a * d + b * c;
        }
    } else {
        for (int i = 0; i < m_iSize; ++i)
            m_pData[i] *= bOper.m_pData[i];
    }
    return *this;
}

Block& Block::Divide(const Block& bOper) {
    // Unspaced: the condition as written is the failed check's message.
    // clang-format off
    TONDRA_ASSERT(m_iSize==bOper.m_iSize);
    // clang-format on
    for (int i = 0; i < m_iSize; ++i) {
        const double d = bOper.m_pData[i];
        m_pData[i] = d != 0.0 ? m_pData[i] / d : 0.0;
    }
    return *this;
}

Block& Block::Biggest(const Block& bOper) {
    // The callers fit the operand first; reading past it would be worse than
    // stopping.
    // Unspaced: the condition as written is the failed check's message.
    // clang-format off
    TONDRA_ASSERT(m_iSize==bOper.m_iSize);
    // clang-format on
    for (int i = 0; i < m_iSize; ++i)
        if (bOper.m_pData[i] > m_pData[i])
            m_pData[i] = bOper.m_pData[i];
    return *this;
}

Block& Block::AddValue(double v) {
    for (int i = 0; i < m_iSize; ++i)
        m_pData[i] += v;
    return *this;
}

Block& Block::MultiplyValue(double v) {
    for (int i = 0; i < m_iSize; ++i)
        m_pData[i] *= v;
    return *this;
}

Block& Block::Abs() {
    for (int i = 0; i < m_iSize; ++i)
        m_pData[i] = std::fabs(m_pData[i]);
    return *this;
}

Block& Block::SignedSqrt() {
    for (int i = 0; i < m_iSize; ++i) {
        const double x = m_pData[i];
        m_pData[i] = x >= 0 ? std::sqrt(x) : -std::sqrt(-x);
    }
    return *this;
}

Block& Block::Limit(double a, double b) {
    const double hi = std::max(a, b);
    const double lo = a < b ? a : b;
    if (lo == hi)
        return Fill(hi, 0, -1);
    for (int i = 0; i < m_iSize; ++i) {
        const double v = m_pData[i];
        // Every comparison with NaN is false, so the negated test below catches NaN as well as
        // values under lo.
        if (v > hi)
            m_pData[i] = hi;
        else if (!(v >= lo))
            m_pData[i] = lo;
    }
    return *this;
}

Block& Block::ToDecibel() {
    // Every sample is its own logarithm, so pieces run on the pool: the
    // positive samples before the first one that is not, then (once the
    // floor is known) all the rest.
    constexpr std::int64_t kPiece = 1 << 14;
    double* data = m_pData;
    // The negated test also stops at NaN. For {100, 0, 50} first is 1, and only the 100 is
    // converted now, to 20.
    const int first = static_cast<int>(
        std::find_if(data, data + m_iSize, [](double v) { return !(v > 0); }) - data);
    ParallelFor(first, kPiece, nullptr, [data](std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i)
            data[i] = 10 * std::log10(data[i]);
    });
    if (first == m_iSize)
        return *this;
    // The floor is searched over the block as it stands: samples before
    // `first` are already converted.
    double smallest = 1e38;
    for (int k = 0; k < m_iSize; ++k)
        if (data[k] > 0 && data[k] < smallest)
            smallest = data[k];
    // The start value is still there when no positive sample below 1e38 exists; {0.1, 0} has
    // become {-10, 0} and stays so.
    if (smallest == 1e38)
        return *this;
    // Taken before the second pass overwrites the samples it came from. Continuing the example,
    // the block stands at {20, 0, 50}, the smallest is 20, and the result is about {20, 13, 17}.
    const double floor = std::log10(smallest);
    ParallelFor(m_iSize - first, kPiece, nullptr,
                [data, first, floor](std::int64_t begin, std::int64_t end) {
                    for (std::int64_t i = first + begin; i < first + end; ++i)
                        data[i] = data[i] > 0 ? 10 * std::log10(data[i]) : 10 * floor;
                });
    return *this;
}

Block& Block::FromDecibel() {
    for (int i = 0; i < m_iSize; ++i)
        m_pData[i] = std::pow(10.0, m_pData[i] / 10);
    return *this;
}

// The sum is not scaled by the interval: {1, 2, 3} becomes {1, 3, 6}.
Block& Block::Integral() {
    double s = 0.0;
    for (int i = 0; i < m_iSize; ++i) {
        s += m_pData[i];
        m_pData[i] = s;
    }
    return *this;
}

Block& Block::Derivative() {
    if (m_iSize == 0)
        return *this;
    // Holds the original left neighbour, which the loop has already overwritten in the array. {1,
    // 3, 6} becomes {0, 2, 3}.
    double previous = m_pData[0];
    m_pData[0] = 0.0;
    for (int i = 1; i < m_iSize; ++i) {
        const double x = m_pData[i];
        m_pData[i] = x - previous;
        previous = x;
    }
    return *this;
}

Block& Block::Center() {
    // Mean() would fail its range check on an empty block.
    if (m_iSize == 0)
        return *this;
    return AddValue(-Mean(0, -1));
}

TBlock::TBlock(int size, double interval, std::string_view unit) {
    // SetSize() resets every attribute, so the interval and unit must be set after it.
    m_Block.SetSize(size);
    m_Block.Interval() = interval;
    m_Block.SetUnit(unit);
}

TBlock::~TBlock() = default;

const char* DomainName(TDomain domain) {
    switch (domain) {
    case dmComp:
        return "complex";
    case dmPower:
        return "power";
    // dmTime shares the final return with any value outside the enumeration, so the result is
    // never null.
    case dmTime:
        break;
    }
    return "time";
}
