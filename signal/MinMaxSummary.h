#pragma once
// Levels of per-block minima and maxima of a sequence of values, so that the
// extremes of any index range cost O(log) instead of a scan: level 0 holds
// the extremes of every kBlock values, each further level those of kFanOut
// entries of the level below. Built once in one pass; the summary keeps a
// pointer to the values, which must stay unchanged while it is used. Memory:
// about 3.6 % of the values'. One thread at a time; a built summary may be
// read from several.
#include <cstddef>
#include <vector>

class TMinMaxSummary {
public:
    static constexpr int kBlock = 64;
    static constexpr int kFanOut = 8;

    TMinMaxSummary() = default;
    // Summarises values[0 .. count - 1], count >= 1.
    TMinMaxSummary(const double* values, int count);

    int Count() const { return m_iCount; }
    // The smallest and largest of values[first .. last] (0 <= first <= last
    // < count): exactly what SampleExtremes finds over them when every value
    // is a number; a not-a-number value may or may not be taken.
    void Extremes(int first, int last, double& dMin, double& dMax) const;
    // The extremes of the finite values; false when no value is finite.
    bool FiniteExtremes(double& dMin, double& dMax) const;
    // Bytes held by the levels.
    std::size_t Bytes() const;

private:
    struct Entry {
        double dMin;
        double dMax;
    };
    void Take(const std::vector<Entry>& level, long long from, long long to, double& dMin,
              double& dMax) const;

    const double* m_pValues = nullptr;
    int m_iCount = 0;
    std::vector<std::vector<Entry>> m_Levels;
    bool m_bAnyFinite = false;
    Entry m_Finite{0.0, 0.0};
};
