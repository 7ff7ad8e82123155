#pragma once
// Expression evaluation: a TEvaluator compiles one expression text
// (eval/ExpressionProgram.h) and runs it as one lane (eval/ProgramRunner.h)
// against the variable table of a run state (the table, rnd()'s state and
// the registry of sample references are all the state's). Sample
// references evaluate their index while the text is parsed. An evaluator is
// used by the thread that runs its state's work.
//
// Statement failures are thrown as MessageError; the floating-point overflow
// and invalid-operation conditions are thrown as PlatformError with the texts
// of platform/Errors.h (they end a script run, they are not statement
// failures).
#include <memory>
#include <string>
#include <string_view>

class INameBinder;
class TExpressionProgram;
class TNode;
class TProgramRunner;
struct TRunState;

class TEvaluator {
public:
    // No expression; resets the variable table to e and Pi
    // (ResetVariables).
    explicit TEvaluator(TRunState& state);
    // Parses `text` and evaluates the indexes of its sample references;
    // throws MessageError on a parse error, after the indexes of the
    // references read before it.
    TEvaluator(TRunState& state, const std::string& text);
    ~TEvaluator();
    TEvaluator(const TEvaluator&) = delete;
    TEvaluator& operator=(const TEvaluator&) = delete;

    // With a text: loads the table from it first and replaces it with the
    // table's text afterwards (a failed evaluation leaves it unchanged).
    // 0 when there is no expression.
    double Evaluate(std::string* variablesText = nullptr);

    // Assigns a variable, or a signal sample when `name` is a sample
    // reference such as "[s:3]". The name is trimmed first.
    void SetVariable(const std::string& name, double value);
    // Empties the table, reads every "name=value" line of `text`, then sets
    // e and Pi.
    void LoadVariables(const std::string& text);
    // The table as text: "name=value\r\n" per variable, in table order.
    std::string SaveVariables() const;

private:
    TRunState& m_State;
    std::unique_ptr<TExpressionProgram> m_pProgram;
    std::unique_ptr<TProgramRunner> m_pRunner;
};

// Resets the state's variable table to e and Pi, as the main window's
// creation leaves it (LoadVariables of the empty text), and returns the
// table's variables text.
std::string ResetVariables(TRunState& state);

// Parses `text` (trimmed first) into a tree whose variables use `state`;
// `binder` supplies the nodes of sample references and may supply its own
// for names. Throws MessageError on a parse error.
std::unique_ptr<TNode> ParseExpression(TRunState& state, const std::string& text,
                                       INameBinder& binder);

// Parses and evaluates `text` against the state's table as it stands (no
// load, no save).
double EvaluateText(TRunState& state, const std::string& text);

// True for a non-empty name of letters A-Z, a-z only; false for a sample
// reference; otherwise throws "Invalid variable name '%s'".
bool IsVariableName(const std::string& name);
// First character "[", last "]", and a ":" somewhere.
bool IsSampleReference(const std::string& text);

// The locale-aware strict conversion, falling back to the C library's
// leading-number rule with "." as decimal point (0 when there is none).
// "INF" and "-INF", the texts of the infinities, read as those.
double ToNumber(std::string_view text);
