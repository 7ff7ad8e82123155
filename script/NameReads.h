#pragma once
// The names a script reads before anything gave them a value: a variable
// read by an expression before any statement assigned it and before the
// variables list held it reads 0 (and joins the list), which is seldom what
// was meant, so the editor underlines it. Found by the runner's own
// statement splitter and expression reader, in statement order: expression
// statements (their right side, then the name they assign), the indexes of
// sample references, and the parameters of "!" commands that are
// expressions (the size and interval of create, a function's real-valued
// parameters). Plain text work, callable from any thread.
#include <functional>
#include <set>
#include <string>
#include <vector>

struct TNameRead {
    int offset; // bytes into the script
    std::string name;
};

// True when parameter `index` (0-based) of the library function `function`
// is an expression.
using IsExpressionParameter = std::function<bool(const std::string& function, int index)>;

// The reads of names that neither `defined` (the variables list's names; e
// and Pi are always defined) nor an earlier statement gave a value, in
// script order. None for a script with a bracket error or unbalanced
// brackets, which the runner does not run at all.
std::vector<TNameRead> UndefinedNameReads(const std::string& script,
                                          const std::set<std::string>& defined,
                                          const IsExpressionParameter& isExpression);

// What a run of `script` does to the names of the variables list: `created`
// holds the names it reads before anything gave them a value and never
// assigns (the run adds each to the list with 0, though nothing defined
// it), `assigned` the names its statements assign. Both empty for a script
// the runner does not run.
struct TNameEffects {
    std::set<std::string> created;
    std::set<std::string> assigned;
};
TNameEffects NameEffects(const std::string& script, const std::set<std::string>& defined,
                         const IsExpressionParameter& isExpression);
