/*
 * Finds the signals a script may touch by plain text search, adding those that the text parameters
 * of the functions it mentions hold at the moment.
 */
#include "script/ScriptSignals.h"

#include "func/FuncBase.h"
#include "script/Session.h"

#include <set>

std::vector<std::string> ScriptSignals(const std::string& script, const TSession& session) {
    std::set<std::string> names;
    const std::string functions = session.FuncManager.GetFunctionNames();
    std::size_t start = 0;
    for (std::size_t end = functions.find('\n'); end != std::string::npos;
         start = end + 1, end = functions.find('\n', start)) {
        const std::string name = functions.substr(start, end - start);
        // A match inside a longer word counts too, so the result may hold more signals than the
        // run changes.
        if (script.find(name) == std::string::npos)
            continue;
        for (const auto& [paramName, param] : session.FuncManager.FindFunction(name)->Params())
            if (param->Type() == ptStr && paramName != "expression")
                names.insert(param->GetStr());
    }
    std::vector<std::string> found;
    // Walking the registry leaves out remembered names that no signal bears.
    for (const auto& [name, signal] : session.DataManager.Signals())
        if (names.count(name) != 0 || (!name.empty() && script.find(name) != std::string::npos))
            found.push_back(name);
    return found;
}
