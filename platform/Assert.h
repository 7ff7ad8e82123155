#pragma once
// Programming-error checks. A failed check prints the condition, the source
// file and the line to standard error and stops the program. The checks are
// active in every build; no user input may ever reach one.

[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line);

#define TONDRA_ASSERT(cond)                                                                        \
    ((cond) ? static_cast<void>(0) : ::AssertionFailed(#cond, __FILE__, __LINE__))
