/*
 * Reports a failed check, then aborts, so no destructors run.
 */
#include "platform/Assert.h"

#include <cstdio>
#include <cstdlib>

void AssertionFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, file, line);
    // abort() need not flush buffered output.
    std::fflush(stderr);
    std::abort();
}
