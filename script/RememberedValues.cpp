/*
 * Finds parameters that a call leaves out although they hold something other than their default.
 * RememberedValues looks at one function as it stands now, just before a call. RememberedCalls
 * goes through a script without running it and tracks what each call would set, falling back on
 * the function's present value where the script has set none yet. Both go through the parameters
 * in the order of ByPosition.
 */
#include "script/RememberedValues.h"

#include "func/FuncManager.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "script/Commands.h"
#include "script/StatementSplitter.h"

#include <algorithm>
#include <map>

namespace {

// The parameters of `f` in the order of a call's positions.
std::vector<std::pair<std::string, const TParameter*>> ByPosition(const TFuncBase& f) {
    // The pointers refer to parameters owned by f, so the list must not outlive them.
    std::vector<std::pair<std::string, const TParameter*>> params;
    for (const auto& [name, param] : f.Params())
        params.emplace_back(name, param.get());
    std::sort(params.begin(), params.end(),
              [](const auto& a, const auto& b) { return a.second->Index() < b.second->Index(); });
    return params;
}

} // namespace

std::vector<TRememberedValue> RememberedValues(const TFuncBase& f, int given) {
    std::vector<TRememberedValue> kept;
    // Positions count from 0: with given = 2, the parameters at 0 and 1 were passed and the check
    // begins at 2.
    for (const auto& [name, param] : ByPosition(f))
        if (param->Index() >= given && !param->IsDefault())
            kept.push_back({name, param->AsText(), param->DefaultText()});
    return kept;
}

std::string RememberedMessage(const std::string& function, const TRememberedValue& kept) {
    return function + " leaves out " + kept.name + ", which keeps " + kept.value +
           " from an earlier call (its default is " + kept.defaultValue + ")";
}

namespace {

// Counts the lines up to a byte offset, moving forward only.
class TLineCounter {
public:
    explicit TLineCounter(const std::string& script) : m_Script(script) {}
    // Offsets must not decrease from call to call, since the position never moves back. In return
    // the script is scanned at most once, however many calls are looked up.
    int LineOf(int offset) {
        for (; m_iAt < offset && m_iAt < static_cast<int>(m_Script.size()); ++m_iAt) {
            const char c = m_Script[static_cast<size_t>(m_iAt)];
            const bool crlf = c == '\r' && m_iAt + 1 < static_cast<int>(m_Script.size()) &&
                              m_Script[static_cast<size_t>(m_iAt) + 1] == '\n';
            if (c == '\n' || (c == '\r' && !crlf))
                ++m_iLine;
        }
        return m_iLine;
    }

private:
    const std::string& m_Script;
    int m_iAt = 0;
    int m_iLine = 1;
};

// What a function's parameters hold at a point of the script: the text of
// the call that set each, and its line.
struct TSetValue {
    std::string text;
    int line;
};

} // namespace

std::vector<TRememberedCall> RememberedCalls(const std::string& script,
                                             const TFuncManager& functions) {
    std::vector<TRememberedCall> calls;
    std::map<std::string, std::map<std::string, TSetValue>> set; // function, parameter
    TLineCounter lines(script);
    TStatementSplitter splitter(script.c_str());
    int failOffset = 0;
    TStatement statement;
    try {
        while (splitter.NextStatement(failOffset, statement)) {
            if (statement.text[0] != '!')
                continue;
            const size_t open = statement.text.find('(');
            const std::string name =
                Trim(std::string_view(statement.text)
                         .substr(1, open == std::string::npos ? std::string::npos : open - 1));
            const TFuncBase* f = functions.FindFunction(name);
            if (f == nullptr)
                continue;
            // Stays empty for a call without "(", so every parameter then counts as left out.
            // "!f()" instead gives one empty text, which sets position 0.
            std::vector<std::string> given;
            if (open != std::string::npos) {
                bool closed = false;
                for (const TParameterText& param :
                     ParameterTexts(statement.text.substr(open + 1), closed))
                    given.push_back(Trim(param.text));
            }
            const int line = lines.LineOf(statement.offset);
            // A reference into the map, so what this call sets is there for later calls of the
            // same name.
            std::map<std::string, TSetValue>& values = set[name];
            TRememberedCall call{statement.offset, name, {}};
            for (const auto& [paramName, param] : ByPosition(*f)) {
                if (static_cast<size_t>(param->Index()) < given.size()) {
                    values[paramName] = {given[static_cast<size_t>(param->Index())], line};
                    continue;
                }
                const auto found = values.find(paramName);
                // No earlier call in the script set this parameter, so the function's present
                // value decides, and the entry gets no line number.
                if (found == values.end()) {
                    if (!param->IsDefault())
                        call.kept.push_back({paramName, param->AsText(), param->DefaultText()});
                } else if (found->second.text != param->DefaultText()) {
                    call.kept.push_back(
                        {paramName, found->second.text, param->DefaultText(), found->second.line});
                }
            }
            if (!call.kept.empty())
                calls.push_back(std::move(call));
        }
    } catch (const MessageError&) {
        // Calls found before the bracket error are dropped too.
        return {};
    }
    if (splitter.Depth() != 0)
        return {};
    return calls;
}
