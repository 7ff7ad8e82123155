#pragma once
// Internals of the transform shared by Block::FFT, Block::InverseFFT and the
// tests: the size check and the twiddle-table cache.
//
// The cache holds the tables of one size and one direction (0 forward,
// 1 inverse); a transform of another size or direction rebuilds them, so a
// series of transforms of one size in one direction computes them once.
// CTablesKiller releases them at program exit.

// The exponent M with 2^M == N; any other N is a programming error.
int PowerOfTwoExponent(int N);

// Fills cosTable[k] = cos(2 pi k / n) and sinTable[k] = -sin(2 pi k / n) for
// k < count by the rotation recurrence from (1, 0).
void ComputeTwiddles(int n, int count, double* sinTable, double* cosTable);

// Frees the cached tables (the cache is then empty).
void ReleaseTables();

// How many times the tables have been built since program start.
long FftTableBuilds();

class CTablesKiller {
public:
    CTablesKiller() = default;
    CTablesKiller(const CTablesKiller&) = delete;
    CTablesKiller& operator=(const CTablesKiller&) = delete;
    ~CTablesKiller() { ReleaseTables(); }
};
