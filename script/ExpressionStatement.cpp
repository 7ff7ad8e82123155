#include "script/ExpressionStatement.h"

#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"

bool RunExpressionStatement(const std::string& statement, std::string& output,
                            std::string& variables) {
    size_t equals = statement.find('=');
    try {
        TEvaluator evaluator(equals == std::string::npos ? statement
                                                         : statement.substr(equals + 1));
        double value = evaluator.Evaluate(&variables);
        if (equals == std::string::npos) {
            output += FormatG(value);
            output += "\r\n";
        } else {
            evaluator.SetVariable(statement.substr(0, equals), value);
            variables = evaluator.SaveVariables();
        }
        return true;
    } catch (const MessageError& error) {
        output += error.what();
        output += "\r\n";
        return false;
    }
}
