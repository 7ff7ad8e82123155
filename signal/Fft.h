#pragma once
// Internals of the transform shared by Block::FFT, Block::InverseFFT and the
// tests: the size check and the twiddle-table cache.
//
// The set of one size serves both directions: the short rotation tables of
// its twiddles (the stages up to half-span 2^14 share one table for every
// size) and the work array of its last transform, kept for the next one.
// Sets are built once, immutable but for that work array, and shared by
// every transform that needs them, on any thread: the cache hands them out
// under a lock as shared pointers, so a set another transform still reads
// is never freed. It keeps the sets used last: at most four, and beyond
// 32 MiB no more than three times the size of the set just used. The cache
// is emptied when the memory budget runs out and by CTablesKiller at
// program exit.
// Any thread may call these functions.

// The exponent M with 2^M == N; any other N is a programming error.
int PowerOfTwoExponent(int N);

// Fills cosTable[i] = cos(2 pi k / n) and sinTable[i] = -sin(2 pi k / n)
// for i < count and k = first + step i (0 <= k < n), each the exact value
// rounded once to double (within an ulp, almost always the nearest).
void ComputeTwiddles(int n, int first, int step, int count, double* sinTable, double* cosTable);

// Empties the cache; sets still in use are freed by their last user.
void ReleaseTables();

// How many sets of tables have been built since program start.
long FftTableBuilds();

// How many sets the cache holds now.
int FftCachedSets();

class CTablesKiller {
public:
    CTablesKiller() = default;
    CTablesKiller(const CTablesKiller&) = delete;
    CTablesKiller& operator=(const CTablesKiller&) = delete;
    ~CTablesKiller() { ReleaseTables(); }
};
