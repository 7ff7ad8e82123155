/*
 * Reads a script statement by statement, without evaluating it, and records where it uses a name
 * that nothing has defined yet. Walk passes the pieces of each statement to TReads, whose set of
 * defined names grows with each assignment, so the order of these calls decides what is recorded.
 * UndefinedNameReads returns the recorded places, and NameEffects reduces the same walk to sets of
 * names. If Walk returns false, both drop what was collected.
 */
#include "script/NameReads.h"

#include "eval/Evaluator.h"
#include "eval/NodeReader.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "script/Commands.h"
#include "script/StatementSplitter.h"

namespace {

bool IsLetters(const std::string& text) {
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    // Empty text is not a name, so "=5" defines nothing.
    return !text.empty();
}

class TReads {
public:
    TReads(const std::set<std::string>& defined, std::vector<TNameRead>& reads)
        : m_Defined(defined), m_Reads(reads) {
        m_Defined.insert("e");
        m_Defined.insert("Pi");
    }

    // The names `text` (at `offset`) reads, sample indexes included.
    void Expression(const std::string& text, int offset) {
        for (const TExpressionToken& token : ExpressionTokens(text)) {
            const int at = offset + token.offset;
            if (token.text[0] == '[') {
                // The index between the colon and the closing bracket is an expression of its own.
                // For "[s:3]" the colon is at 2, so one character from 3 is read, at offset at +
                // 3. The size test keeps the length from wrapping around when the colon comes
                // last.
                const size_t colon = token.text.find(':');
                if (colon != std::string::npos && token.text.size() > colon + 1)
                    Expression(token.text.substr(colon + 1, token.text.size() - colon - 2),
                               at + static_cast<int>(colon) + 1);
            } else if (token.following != '(' && IsLetters(token.text) &&
                       m_Defined.count(token.text) == 0) {
                // A name directly before "(" is a call, not a variable. The name is not added to
                // m_Defined, so each further read of it is recorded as well.
                m_Reads.push_back({at, token.text});
            }
        }
    }
    void Define(const std::string& name) {
        m_Defined.insert(name);
        // Kept apart from m_Defined, which also holds names that the script itself did not assign.
        m_Assigned.insert(name);
    }
    const std::set<std::string>& Assigned() const { return m_Assigned; }

private:
    std::set<std::string> m_Defined;
    std::set<std::string> m_Assigned;
    // The caller's vector; it must outlive this object.
    std::vector<TNameRead>& m_Reads;
};

void Command(const TStatement& statement, const IsExpressionParameter& isExpression,
             TReads& reads) {
    const std::string& text = statement.text;
    const size_t open = text.find('(');
    if (open == std::string::npos)
        return;
    const std::string name = Trim(std::string_view(text).substr(1, open - 1));
    const bool create = SameText(name, "create");
    int index = 0;
    bool closed = false;
    // Offsets add up to places in the script: in "!create(a;n)" at offset 10, the "(" is at 7, so
    // first is 18, and "n" at 2 in the list is at 20.
    const int first = statement.offset + static_cast<int>(open) + 1;
    for (const TParameterText& param : ParameterTexts(text.substr(open + 1), closed)) {
        if (create ? index >= 1 : isExpression(name, index))
            reads.Expression(param.text, first + param.offset);
        ++index;
    }
}

} // namespace

namespace {

// Walks the statements of `script`; false for a script the runner does not
// run at all (a bracket error, unbalanced brackets).
bool Walk(const std::string& script, const IsExpressionParameter& isExpression, TReads& reads) {
    TStatementSplitter splitter(script.c_str());
    int failOffset = 0;
    TStatement statement;
    try {
        while (splitter.NextStatement(failOffset, statement)) {
            if (statement.text[0] == '!') {
                Command(statement, isExpression, reads);
                continue;
            }
            // The first "=" divides the statement, as it does in RunExpressionStatement.
            const size_t equals = statement.text.find('=');
            if (equals == std::string::npos) {
                reads.Expression(statement.text, statement.offset);
                continue;
            }
            // The right side is read before the name is defined, so "a = a + 1" records a unless
            // something defined it earlier.
            reads.Expression(statement.text.substr(equals + 1),
                             statement.offset + static_cast<int>(equals) + 1);
            const std::string name = Trim(std::string_view(statement.text).substr(0, equals));
            // A sample reference on the left defines no name, but its index is read: "[s:i] = 1"
            // reads i.
            if (IsLetters(name))
                reads.Define(name);
            else if (IsSampleReference(name))
                reads.Expression(statement.text.substr(0, equals), statement.offset);
        }
    } catch (const MessageError&) {
        // A bracket error: the runner runs nothing.
        return false;
    }
    // Nor does it run a script whose brackets do not balance.
    return splitter.Depth() == 0;
}

} // namespace

std::vector<TNameRead> UndefinedNameReads(const std::string& script,
                                          const std::set<std::string>& defined,
                                          const IsExpressionParameter& isExpression) {
    std::vector<TNameRead> found;
    TReads reads(defined, found);
    if (!Walk(script, isExpression, reads))
        return {};
    return found;
}

TNameEffects NameEffects(const std::string& script, const std::set<std::string>& defined,
                         const IsExpressionParameter& isExpression) {
    std::vector<TNameRead> found;
    TReads reads(defined, found);
    TNameEffects effects;
    if (!Walk(script, isExpression, reads))
        return effects;
    effects.assigned = reads.Assigned();
    // An assignment anywhere in the script counts, even after the read: with "b = a" followed by
    // "a = 1", a is in assigned and not in created.
    for (const TNameRead& read : found)
        if (effects.assigned.count(read.name) == 0)
            effects.created.insert(read.name);
    return effects;
}
