// The signals a script run may change, which the undo history keeps before
// the run.
#include "tests/support/ScriptFixture.h"

#include "script/ScriptSignals.h"

namespace {

class ScriptSignalsTest : public ScriptFixture {};

TEST_F(ScriptSignalsTest, NamedSignalsAndTheTargetsOfTheFunctionsCalled) {
    for (const char* name : {"a", "big", "data_1", "spectrum"})
        Make(name, {1, 2});
    Param("FFT", "target").SetStr("spectrum");
    const struct {
        const char* script;
        std::vector<std::string> signals;
    } cases[] = {
        {"x = 2 + 3", {}},
        {"[big:0] = 1", {"big"}},
        // FFT without its target works on the one it remembers.
        {"!FFT", {"spectrum"}},
        {"!Abs", {"data_1"}},
        {"!create(new; 4)\n!remove(a)", {"a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptSignals(c.script, m_Session), c.signals) << c.script;
}

} // namespace
