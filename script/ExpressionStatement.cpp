#include "script/ExpressionStatement.h"

#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "script/Session.h"

bool RunExpressionStatement(TSession& session, const std::string& statement, std::string& output,
                            std::string& variables) {
    size_t equals = statement.find('=');
    try {
        if (equals == std::string::npos) {
            TEvaluator& evaluator = session.ParsedExpressions.Get(statement);
            output += FormatG(evaluator.Evaluate(&variables));
            output += "\r\n";
            return true;
        }
        // The same as Evaluate(&variables), then the assignment and a second
        // save: the text between the two saves only matters when the
        // assignment fails, so only then is it written.
        TEvaluator& evaluator = session.ParsedExpressions.Get(statement.substr(equals + 1));
        evaluator.LoadVariables(variables);
        double value = evaluator.Evaluate();
        try {
            evaluator.SetVariable(statement.substr(0, equals), value);
        } catch (const MessageError&) {
            variables = evaluator.SaveVariables();
            throw;
        }
        variables = evaluator.SaveVariables();
        return true;
    } catch (const MessageError& error) {
        output += error.what();
        output += "\r\n";
        return false;
    }
}
