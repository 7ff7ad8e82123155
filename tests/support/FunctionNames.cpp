/*
 * Splits the newline-separated name list of a new session's registry into a vector.
 */
#include "tests/support/FunctionNames.h"

#include "script/Session.h"

std::vector<std::string> RegisteredFunctionNames() {
    const TSession session;
    const std::string all = session.FuncManager.GetFunctionNames();
    std::vector<std::string> names;
    std::size_t start = 0;
    // A name counts once its newline is found, so each must end in one.
    for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        names.push_back(all.substr(start, end - start));
    return names;
}
