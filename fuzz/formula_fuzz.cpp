// Runs arbitrary bytes as a !Formula expression and as one statement per
// sample, both through the expression executor, against its oracle, one
// statement per sample walked on the parse tree (tests/support/
// FormulaOracle.h), and on a long signal on the thread pool
// against one thread: any difference in a sample's bits, the
// failure, the random state or the variable table is a finding. The first
// byte's lowest bit asks for strict names.
#include "platform/Assert.h"
#include "platform/Numbers.h"
#include "tests/support/FormulaOracle.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    SetDecimalSeparator('.');
    const bool strict = (data[0] & 1) != 0;
    const std::string expression(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string difference = CompareWithStatements(expression, strict);
    if (difference.empty())
        difference = ComparePoolWithOneThread(expression, strict);
    if (!difference.empty())
        std::fprintf(stderr, "%s\n", difference.c_str());
    TONDRA_ASSERT(difference.empty());
    return 0;
}
