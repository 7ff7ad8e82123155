#include "script/ScriptRunner.h"

#include "platform/Errors.h"
#include "script/Commands.h"
#include "script/ExpressionStatement.h"
#include "script/StatementSplitter.h"

#include <vector>

bool RunScript(const std::string& script, int& failOffset, ILineList& variables,
               std::string& output) {
    std::string variablesText = variables.Text();

    std::vector<TStatement> statements;
    TStatementSplitter splitter(script.c_str());
    try {
        TStatement statement;
        while (splitter.NextStatement(failOffset, statement))
            statements.push_back(std::move(statement));
    } catch (const MessageError& error) {
        output += error.what();
        return false;
    }
    if (splitter.Depth() != 0) {
        output += "Unmatching braces\r\n";
        return false;
    }

    bool ok = true;
    try {
        for (const TStatement& statement : statements) {
            ok = statement.text[0] == '!'
                     ? RunCommandStatement(statement.text, output, variablesText)
                     : RunExpressionStatement(statement.text, output, variablesText);
            if (!ok) {
                failOffset = statement.offset;
                break;
            }
        }
    } catch (...) {
        // A platform error or exhausted memory ends the run, but what the
        // statements before it did to the variables is kept.
        variables.SetText(variablesText);
        throw;
    }
    variables.SetText(variablesText);
    return ok;
}
