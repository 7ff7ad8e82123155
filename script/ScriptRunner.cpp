#include "script/ScriptRunner.h"

#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "platform/MemoryBudget.h"
#include "platform/RunControl.h"
#include "script/Commands.h"
#include "script/ExpressionStatement.h"
#include "script/Session.h"
#include "script/StatementSplitter.h"

#include <cstddef>

namespace {

// Where a statement lies in the script; its text is copied only while it
// runs.
struct TStatementPlace {
    int offset;
    int length;
};

// The copies of a statement's text that running it holds at most at once:
// its own, its parameters split from it, the value a function keeps of a
// parameter (and the one it replaces), or the text its expression's parser
// reads, and a message that names it.
constexpr std::size_t kCopiesOfAStatement = 4;

} // namespace

bool RunScript(TSession& session, const std::string& script, int& failOffset, ILineList& variables,
               std::string& output, const PrintedOutput& printed) {
    // What grows with the script's text counts against the memory budget
    // before it grows: the text itself and the output while the run holds
    // them, the list of statements, and the copies of each statement's text
    // while it runs. Trees and programs count in their own allocators.
    TBudgetHold texts(script.size());
    std::string variablesText = variables.Text();

    BudgetVector<TStatementPlace> statements;
    TStatementSplitter splitter(script.c_str());
    try {
        int offset = 0;
        std::size_t length = 0;
        while (splitter.NextStatementPlace(failOffset, offset, length))
            statements.push_back({offset, static_cast<int>(length)});
    } catch (const MessageError& error) {
        output += error.what();
        return false;
    }
    if (splitter.Depth() != 0) {
        output += "Unmatching braces\r\n";
        return false;
    }

    const int count = static_cast<int>(statements.size());
    if (session.StrictNames && count > 0) {
        // Under strict names the commands before the first expression
        // statement read the names of the variables list as well.
        try {
            TEvaluator loader(session);
            loader.LoadVariables(variablesText);
        } catch (const MessageError& error) {
            output += error.what();
            output += "\r\n";
            failOffset = statements.front().offset;
            return false;
        }
    }

    bool ok = true;
    TRunControl& control = session.Control;
    int k = 0;
    size_t shown = output.size();
    size_t counted = output.size();
    try {
        for (; k < count; ++k) {
            const TStatementPlace& statement = statements[static_cast<std::size_t>(k)];
            control.SetStatement(k + 1, count);
            control.CheckStop();
            const auto length = static_cast<std::size_t>(statement.length);
            const TBudgetHold copies(kCopiesOfAStatement * length);
            const std::string text =
                script.substr(static_cast<std::size_t>(statement.offset), length);
            ok = text[0] == '!' ? RunCommandStatement(session, text, output, variablesText)
                                : RunExpressionStatement(session, text, output, variablesText);
            texts.Count(output.size() - counted);
            counted = output.size();
            if (printed && output.size() > shown) {
                printed(std::string_view(output).substr(shown));
                shown = output.size();
            }
            if (!ok) {
                failOffset = statement.offset;
                break;
            }
        }
    } catch (const RunStopped& stopped) {
        output += stopped.what();
        output += "\r\n";
        failOffset = statements[static_cast<std::size_t>(k)].offset;
        ok = false;
    } catch (...) {
        // A platform error or exhausted memory ends the run, but what the
        // statements before it did to the variables is kept.
        variables.SetText(variablesText);
        throw;
    }
    variables.SetText(variablesText);
    return ok;
}

void LineAndColumn(const std::string& script, int offset, int& line, int& column) {
    line = 1;
    int lineStart = 0;
    const int size = static_cast<int>(script.size());
    for (int i = 0; i < offset && i < size; ++i) {
        const char c = script[i];
        if (c == '\r' && i + 1 < size && script[i + 1] == '\n') {
            if (i + 1 == offset)
                break; // the LF of this CR LF still belongs to the line it ends
            ++i;
        } else if (c != '\r' && c != '\n') {
            continue;
        }
        ++line;
        lineStart = i + 1;
    }
    column = offset - lineStart + 1;
}
