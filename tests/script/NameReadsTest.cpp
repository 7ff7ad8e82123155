// The names a script reads before anything gave them a value, in script
// order, as the editor underlines them.
#include "script/NameReads.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Offsets count characters from zero across the whole script, newlines included, so the q in "#
// zz\nq" is at 5. In the first case zz is expected once, at 4, since its second read follows the
// assignment.
TEST(NameReads, NamesReadBeforeAnyValue) {
    struct Case {
        const char* script;
        // Names that already have a value before the script starts, which is why reading b in "a =
        // b" is not reported.
        std::set<std::string> list;
        std::vector<std::string> reads; // "name@offset"
    } cases[] = {
        {"y = zz + 1\nzz = 2\nzz + y", {}, {"zz@4"}},
        {"a = b", {"b"}, {}},
        {"x = sin(Pi) * e", {}, {}},
        {"!create(s; n; dt)\n[s:i] = 1", {}, {"n@11", "dt@14", "i@21"}},
        {"!Fill(s; v; k)", {}, {"v@9"}},
        {"!Formula(s; sin(n/10))", {}, {}},
        {"# zz\nq", {}, {"q@5"}},
        {"x = x + 1", {}, {"x@4"}},
        {"a = 1; [s:a + b]", {}, {"b@14"}},
        {"a = (1; b", {}, {}},
    };
    // Parameters count from zero: in "!Fill(s; v; k)" index 1 is v, expected at 9, while k goes
    // unreported.
    const IsExpressionParameter isExpression = [](const std::string& function, int index) {
        return function == "Fill" && index == 1;
    };
    for (const Case& c : cases) {
        std::vector<std::string> reads;
        for (const TNameRead& read : UndefinedNameReads(c.script, c.list, isExpression))
            reads.push_back(read.name + "@" + std::to_string(read.offset));
        EXPECT_EQ(c.reads, reads) << c.script;
    }
}

// The names a run adds to the list only by reading them, and those it
// assigns.
TEST(NameReads, NamesARunCreatesByReadingThem) {
    // Even with every parameter refused here, the n of create is expected among the created names.
    const IsExpressionParameter isExpression = [](const std::string&, int) { return false; };
    const struct {
        const char* script;
        // A name the script also assigns is left out, even if read first, as in "x = x + 1".
        std::set<std::string> created;
        std::set<std::string> assigned;
    } cases[] = {
        {"y = zz + 1", {"zz"}, {"y"}},
        {"y = zz + 1\nzz = 2", {}, {"y", "zz"}},
        {"b = a", {}, {"b"}},
        {"x = x + 1", {}, {"x"}},
        {"!create(s; n)\n[s:i] = k", {"n", "i", "k"}, {}},
        {"q = (1", {}, {}},
    };
    for (const auto& c : cases) {
        const TNameEffects effects = NameEffects(c.script, {"a"}, isExpression);
        EXPECT_EQ(effects.created, c.created) << c.script;
        EXPECT_EQ(effects.assigned, c.assigned) << c.script;
    }
}

} // namespace
