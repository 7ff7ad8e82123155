/*
 * Runs one "!" statement: the text before the first "(" selects a built-in command or a library
 * function, and the text after it is cut into parameters. CutParameters does the cutting for both
 * public forms: ParameterTexts keeps offsets and raw text and reports whether the list closed,
 * while SplitParameters trims and throws if it did not. A MessageError thrown on the way ends in
 * RunCommandStatement as a line of output and a false result.
 */
#include "script/Commands.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "platform/UserInterface.h"
#include "script/RememberedValues.h"
#include "script/Session.h"

namespace {

// Calls add(offset, text) for each parameter of `text`, untrimmed; true when
// a ")" closes the list.
template <class Add> bool CutParameters(std::string_view text, Add add) {
    // Only separators at depth 0 count. In "(1+2)/4;3)" the inner ")" brings the depth back to 0,
    // the ";" at 7 adds "(1+2)/4" with offset 0, and the last ")" adds "3" with offset 8.
    std::size_t start = 0;
    int depth = 0;
    for (std::size_t p = 0; p < text.size(); ++p) {
        const char c = text[p];
        if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if ((c == ';' || c == ')') && depth == 0) {
            add(start, text.substr(start, p - start));
            if (c == ')')
                return true;
            start = p + 1;
        }
    }
    // The piece after the last separator is not passed to add: "1;2" without a ")" yields only
    // "1".
    return false;
}

} // namespace

std::vector<TParameterText> ParameterTexts(std::string_view text, bool& closed) {
    std::vector<TParameterText> params;
    closed = CutParameters(text, [&params](std::size_t offset, std::string_view param) {
        params.push_back({static_cast<int>(offset), std::string(param)});
    });
    return params;
}

std::vector<std::string> SplitParameters(std::string_view text) {
    // Each parameter is copied once, trimmed: a command's text may be as
    // long as the script.
    std::vector<std::string> trimmed;
    const bool closed = CutParameters(
        text, [&trimmed](std::size_t, std::string_view param) { trimmed.push_back(Trim(param)); });
    if (!closed)
        throw MessageError(Format("Wrong function parameters '%s'", std::string(text).c_str()));
    return trimmed;
}

namespace {

// The size of a new signal: the value truncated toward zero. A value beyond
// the 64-bit integer range cannot be converted at all.
int64_t SignalSize(double value) {
    const double truncated = std::trunc(value);
    // The limit is 2^63, the first double above the int64_t range. The comparison is negated so
    // that NaN, which fails every comparison, is refused too before the cast.
    if (!(std::fabs(truncated) < 9223372036854775808.0))
        throw PlatformError(kFloatInvalidText);
    return static_cast<int64_t>(truncated);
}

void CreateSignal(TSession& session, const std::vector<std::string>& params) {
    if (params.size() < 2)
        throw MessageError("Signal size is not specified");
    // A size beyond the integer range is refused rather than cut to its low
    // 32 bits, which would quietly make a signal of some other size.
    const int64_t size = SignalSize(EvaluateText(session, params[1]));
    // The value is already truncated, so 0.9 is refused as 0, while 1.9 makes a signal of one
    // sample.
    if (size <= 0 || size > INT32_MAX)
        throw MessageError("Illegal signal size");
    const double interval = params.size() > 2 ? EvaluateText(session, params[2]) : 1.0;
    const std::string unit = params.size() > 3 ? params[3] : "sec";
    auto signal = std::make_unique<TBlock>(static_cast<int>(size), interval, unit);
    // release() gives up ownership before the call, so nothing here frees the block afterwards.
    session.DataManager.AddSignal(signal.release(), params[0]);
}

bool CallFunction(TSession& session, const std::string& name, bool hasParams,
                  std::string_view paramText, std::string& output) {
    TFuncBase* f = session.FuncManager.FindFunction(name);
    if (f == nullptr) {
        output += "Unknown signal function '" + name + "'.\r\n";
        return false;
    }
    // The whole list is split before the first SetParamAt, so a list without its closing ")"
    // throws with the function's parameters untouched.
    const std::vector<std::string> params =
        hasParams ? SplitParameters(paramText) : std::vector<std::string>();
    if (session.StrictParameters) {
        // Under strict parameters a left-out parameter may keep only its
        // default; the refusal comes before anything is assigned.
        const std::vector<TRememberedValue> kept =
            RememberedValues(*f, static_cast<int>(params.size()));
        if (!kept.empty()) {
            // Only the first kept parameter, the one with the lowest position, is named.
            output += RememberedMessage(name, kept.front()) + "\r\n";
            return false;
        }
    }
    // Positions past the given ones are not touched, so the function keeps there what it held
    // before this call.
    for (std::size_t k = 0; k < params.size(); ++k)
        f->SetParamAt(static_cast<int>(k), params[k]);
    if (f->Execute())
        return true;
    output += f->GetMessage() + "\r\n";
    return false;
}

} // namespace

bool RunCommandStatement(TSession& session, const std::string& statement, std::string& output,
                         std::string&) {
    const std::size_t open = statement.find('(');
    const bool hasParams = open != std::string::npos;
    // For "!create(a;10)" the "(" is at 7, so six characters from position 1 give "create".
    // Without a "(" the name runs to the end.
    const std::string name =
        Trim(std::string_view(statement).substr(1, hasParams ? open - 1 : std::string::npos));
    const std::string_view paramText =
        hasParams ? std::string_view(statement).substr(open + 1) : std::string_view();
    try {
        // The built-in names are compared first, so a library function of the same name would not
        // be reached.
        if (SameText(name, "create")) {
            if (!hasParams) {
                output += "Parameters of Create() are missing.\r\n";
                return false;
            }
            CreateSignal(session, SplitParameters(paramText));
            return true;
        }
        if (SameText(name, "remove")) {
            if (!hasParams) {
                output += "Signal name for Remove() is missing.\r\n";
                return false;
            }
            // Index 0 exists because SplitParameters throws or returns at least one entry;
            // "!remove()" passes an empty name. Further parameters are ignored.
            session.DataManager.RemoveSignal(SplitParameters(paramText)[0]);
            return true;
        }
        if (SameText(name, "show")) {
            if (!hasParams) {
                output += "Signal name for Show() is missing.\r\n";
                return false;
            }
            session.DataManager.SetCurrent(SplitParameters(paramText)[0]);
            UserInterface().ShowSignalWindow();
            return true;
        }
        return CallFunction(session, name, hasParams, paramText, output);
    } catch (const MessageError& e) {
        output += e.what();
        output += "\r\n";
        return false;
    }
}
