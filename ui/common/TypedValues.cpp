/*
 * Turns typed text into numbers and parameter values, reporting failure as false plus a message
 * instead of letting the script's exceptions reach the window. ReadParameter picks the reader by
 * parameter type; expressions and strings first pass the bracket check, and expressions are then
 * evaluated with strict names switched on in the session for just that call.
 */
#include "ui/common/TypedValues.h"

#include "eval/Evaluator.h"
#include "func/Parameter.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "script/Session.h"
#include "script/StatementSplitter.h"

namespace {

// Strict names for the time of one reading, whatever the session's own
// setting.
class TStrictNames {
public:
    // The old setting is saved in the initializer list, before the body overwrites it.
    explicit TStrictNames(TSession& session) : m_Session(session), m_bWas(session.StrictNames) {
        session.StrictNames = true;
    }
    // Runs on an exception too, so a failed evaluation cannot leave the session strict.
    ~TStrictNames() { m_Session.StrictNames = m_bWas; }
    // A copy would put the setting back a second time, at the end of its own life.
    TStrictNames(const TStrictNames&) = delete;
    TStrictNames& operator=(const TStrictNames&) = delete;

private:
    TSession& m_Session;
    bool m_bWas;
};

bool BracketsBalance(const std::string& text, std::string& message) {
    TBracketStack brackets;
    try {
        // A closing bracket with nothing open throws here, as in "1)"; one left open, as in "(1",
        // only shows in the depth after the loop.
        for (char c : text)
            brackets.Track(c);
    } catch (const MessageError& error) {
        message = error.what();
        return false;
    }
    if (brackets.Depth() != 0) {
        message = "Unmatching braces";
        return false;
    }
    return true;
}

} // namespace

bool ReadExpression(TSession& session, const std::string& text, double& value,
                    std::string& message) {
    // The runner refuses unbalanced brackets before it evaluates anything;
    // the evaluator alone would read "(1+2" as 3.
    if (!BracketsBalance(text, message))
        return false;
    const TStrictNames strict(session);
    try {
        // Assigned only once evaluation has returned, so value keeps its old content when an
        // exception is thrown.
        value = EvaluateText(session, Trim(text));
        return true;
    } catch (const MessageError& error) {
        message = error.what();
    } catch (const PlatformError& error) {
        message = error.what();
    }
    return false;
}

bool ReadWholeNumber(const std::string& text, int& value, std::string& message) {
    try {
        // StrToInt evaluates nothing: "2+3" is refused here, though ReadExpression would take it.
        value = StrToInt(Trim(text));
        return true;
    } catch (const PlatformError& error) {
        message = error.what();
        return false;
    }
}

bool ReadParameter(TSession& session, TParameter& param, const std::string& text,
                   std::string& message) {
    // Each case reads into a local or checks first and calls the setter last, which is what leaves
    // param untouched on refusal.
    switch (param.Type()) {
    case ptDbl: {
        double value = 0.0;
        if (!ReadExpression(session, text, value, message))
            return false;
        param.SetDbl(value);
        return true;
    }
    case ptInt: {
        int value = 0;
        if (!ReadWholeNumber(text, value, message))
            return false;
        param.SetInt(value);
        return true;
    }
    case ptStr:
        if (!BracketsBalance(text, message))
            return false;
        // Stored as typed, with surrounding blanks kept, unlike the numbers, which are trimmed.
        param.SetStr(text);
        return true;
    case ptNone:
        break;
    }
    return false;
}
