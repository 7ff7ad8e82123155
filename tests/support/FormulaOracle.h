#pragma once
// The expression executor against its oracle, the walk of the parse tree
// (TreeOracle.h): !Formula over blocks of samples, and one statement per
// sample run by the executor, each against one statement per sample walked
// by the oracle, with x, n and y set in the variable table. All run on the
// same fixed start: a signal "s" whose samples hold zeros, signed zeros,
// tiny, huge and ordinary values, a signal "t" of 5 samples, and the
// variables a, b and z beside e and Pi. They must agree on every bit of
// every sample, on the failure (its kind and its message) and on the random
// state and the variable table they leave.
#include <string>

// The samples the comparison runs over: more than one block of the block
// evaluator, starting past the signal's first sample.
inline constexpr int kOracleSamples = 600;

// "" when the statements and !Formula agree with the tree on `expression`
// (with strict names when `strict`), otherwise what differed.
std::string CompareWithStatements(const std::string& expression, bool strict);

// "" when !Formula over a signal "l" of 20000 samples (ordinary values, the
// huge ones in its last quarter only) gives the same on the pool as on one
// thread: the samples, the failure, the random state and the table.
std::string ComparePoolWithOneThread(const std::string& expression, bool strict);
