/*
 * Colours a line of script by cutting it with the runner's statement splitter and passing each
 * statement to a collector of spans. Statements that begin with "!" are split into a command name
 * and its parameters, the others at their first "=" into a target and an expression that is parsed
 * in the scratch state. What the splitter skipped is searched for comments between statements. For
 * a continued line the joined text is coloured first, then its spans are cut down to the line.
 */
#include "script/ScriptColours.h"

#include "eval/Evaluator.h"
#include "eval/ExpressionFunctions.h"
#include "eval/ExpressionProgram.h"
#include "eval/NodeReader.h"
#include "eval/Nodes.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "script/StatementSplitter.h"

#include <algorithm>

namespace {

// The first character rules out numbers and sample references, so the "2" of "2(" is coloured as a
// number and not reported as an unknown function.
bool IsFunctionCall(const TExpressionToken& token) {
    return token.following == '(' && !IsDigit(token.text[0]) && token.text[0] != '[' &&
           token.text[0] != '.' && token.text[0] != ',';
}

// The token a parse error names: "Cannot parse X", "Unknown function X",
// "Invalid variable name 'X'", "Error around 'A' and 'X'".
std::string NamedToken(const std::string& message) {
    // These messages end with the token itself, unquoted, so all that follows the prefix is taken.
    for (const char* prefix : {"Cannot parse ", "Unknown function "})
        if (message.rfind(prefix, 0) == 0)
            return message.substr(std::char_traits<char>::length(prefix));
    // Searching from the end takes the last quoted text, the X of "Error around 'A' and 'X'". A
    // quote at position 0 has no partner before it, and `close - 1` would wrap around. An empty
    // result makes Expression mark its whole text.
    const size_t close = message.rfind('\'');
    const size_t open = close == std::string::npos || close == 0 ? std::string::npos
                                                                 : message.rfind('\'', close - 1);
    if (open == std::string::npos)
        return {};
    return message.substr(open + 1, close - open - 1);
}

// Collects the spans of one text. Each `offset` argument is where a piece begins in that text, so
// pieces cut from pieces still give positions in the whole.
class TLineColours {
public:
    TLineColours(const IsFunctionName& isFunction, TRunState& scratch)
        : m_IsFunction(isFunction), m_Scratch(scratch) {}

    void Statement(const std::string& text, int offset);
    // Colours the expression `text` at `offset`; with `parse`, a text the
    // parser refuses gets the token its message names (or all of it) as an
    // error.
    void Expression(const std::string& text, int offset, bool parse);
    // Empty ranges are dropped here, so callers need not test the lengths they work out.
    void Add(int begin, int length, TColourKind kind, std::string reason = {}) {
        if (length > 0)
            spans.push_back({begin, length, kind, std::move(reason)});
    }

    std::vector<TColourSpan> spans;

private:
    void Command(const std::string& text, int offset);

    // Both are references: the function and the run state must outlive this object.
    const IsFunctionName& m_IsFunction;
    TRunState& m_Scratch;
};

void TLineColours::Expression(const std::string& text, int offset, bool parse) {
    const std::vector<TExpressionToken> tokens = ExpressionTokens(text);
    std::string refused;
    std::string reason;
    if (parse) {
        // Parsed only: nothing of the text is evaluated.
        const TExpressionProgram program(m_Scratch, text, TSampleNames::Variables);
        if (program.ParseFailed()) {
            reason = program.ParseError();
            refused = NamedToken(reason);
        } else {
            // An operator without its operand parses, and fails where it
            // is evaluated; the runner evaluates every one it reaches.
            for (const TProgramInstruction& in : program.Instructions())
                if (in.op == TProgramOp::Fail) {
                    // The check is called for its exception, whose message becomes the reason of
                    // the error span.
                    try {
                        in.node->CheckOperands();
                    } catch (const MessageError& error) {
                        reason = error.what();
                    }
                    refused = in.node->m_szText;
                    // The first failing instruction is enough, as the error span runs from its
                    // token to the end of the text.
                    break;
                }
        }
        // With no token to point at, because the message names none or names text that is not
        // among the tokens, the whole expression becomes one error span.
        if (!reason.empty() &&
            (refused.empty() || std::none_of(tokens.begin(), tokens.end(),
                                             [&](const auto& t) { return t.text == refused; }))) {
            Add(offset, static_cast<int>(text.size()), TColourKind::ckError, reason);
            return;
        }
    }
    bool marked = false;
    for (const TExpressionToken& token : tokens) {
        const int begin = offset + token.offset;
        const int length = static_cast<int>(token.text.size());
        const char c = token.text[0];
        if (!marked && !refused.empty() && token.text == refused) {
            // The first token the message names, and what follows it.
            Add(begin, offset + static_cast<int>(text.size()) - begin, TColourKind::ckError,
                reason);
            marked = true;
        } else if (marked) {
            // The error span already reaches the end of the text; colouring these tokens would lay
            // spans over it.
            continue;
        } else if (IsFunctionCall(token)) {
            // Command parameters come here without a parse, so this lookup is what finds an
            // unknown function among them.
            if (FindExpressionFunction(token.text) != nullptr)
                Add(begin, length, TColourKind::ckFunction);
            else
                Add(begin, length, TColourKind::ckError, "Unknown function " + token.text);
        } else if (IsDigit(c) || c == '.' || c == ',') {
            Add(begin, length, TColourKind::ckNumber);
        } else if (c == '[' && IsSampleReference(token.text)) {
            // Tokens that match no branch, such as variable names, get no span and keep the
            // editor's plain colour.
            Add(begin, length, TColourKind::ckSample);
        }
    }
}

void TLineColours::Command(const std::string& text, int offset) {
    // The name lies between the "!" and the first "(": in "!FFT(a)" the bracket is at 4, so three
    // characters from position 1 are taken. Without a bracket the name runs to the end.
    const size_t open = text.find('(');
    const std::string name = Trim(
        std::string_view(text).substr(1, open == std::string::npos ? std::string::npos : open - 1));
    const bool known = SameText(name, "create") || SameText(name, "remove") ||
                       SameText(name, "show") || m_IsFunction(name);
    const size_t nameEnd = open == std::string::npos ? text.size() : open;
    if (known)
        Add(offset, static_cast<int>(nameEnd), TColourKind::ckCommand);
    else
        Add(offset, static_cast<int>(nameEnd), TColourKind::ckError,
            "Unknown signal function '" + name + "'.");
    // What follows the name is a parameter list and not one expression, so it is cut into tokens
    // but not parsed.
    if (open != std::string::npos)
        Expression(text.substr(open), offset + static_cast<int>(open), false);
}

void TLineColours::Statement(const std::string& text, int offset) {
    // Reading the first character needs no test for length, as the splitter returns no empty
    // statement.
    if (text[0] == '!') {
        Command(text, offset);
        return;
    }
    const size_t equals = text.find('=');
    if (equals == std::string::npos) {
        Expression(text, offset, true);
        return;
    }
    const std::string name = Trim(std::string_view(text).substr(0, equals));
    std::string invalid;
    bool sample = false;
    try {
        // Three outcomes: true is a plain variable, which gets no span; false is taken as a sample
        // reference, whose index is coloured below; an exception marks the name as an error.
        sample = !IsVariableName(name);
    } catch (const MessageError& error) {
        invalid = error.what();
    }
    if (!invalid.empty())
        Add(offset, static_cast<int>(equals), TColourKind::ckError, invalid);
    else if (sample)
        Expression(text.substr(0, equals), offset, false);
    // The expression begins one byte after the "=": for "a=2" at offset 10 the "=" is at 11 and
    // the expression at 12.
    Expression(text.substr(equals + 1), offset + static_cast<int>(equals) + 1, true);
}

} // namespace

int BracketDepthAfter(const std::string& line, int depth) {
    // Only the number of open brackets is kept, not their kinds: "([)" from depth 0 gives 1.
    for (const char c : line) {
        if (c == '#' || c == '\0')
            break;
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if (c == ')' || c == ']' || c == '}')
            depth = std::max(0, depth - 1);
    }
    return depth;
}

std::vector<TColourSpan> ScriptLineColours(const std::string& line,
                                           const IsFunctionName& isFunction, TRunState& scratch,
                                           const std::string& before) {
    if (!before.empty()) {
        // The whole statement, then the spans that lie in this line.
        const int start = static_cast<int>(before.size());
        std::vector<TColourSpan> spans;
        // The inner call gets no `before`, so it takes the direct path below and the recursion
        // ends after one step.
        for (TColourSpan& span : ScriptLineColours(before + line, isFunction, scratch)) {
            const int end = span.begin + span.length;
            if (end <= start)
                continue;
            // Spans that began in an earlier line are cut at this one. With 6 bytes before the
            // line, a span from 4 to 9 becomes begin 0, length 3. The length is worked out from
            // the new begin, so the order of these two lines matters.
            span.begin = std::max(span.begin, start) - start;
            span.length = end - start - span.begin;
            spans.push_back(std::move(span));
        }
        return spans;
    }
    TLineColours colours(isFunction, scratch);
    // A zero byte would end the splitter's text early.
    const std::string text = line.substr(0, line.find('\0'));
    TStatementSplitter splitter(text.c_str());
    int failOffset = 0;
    // The end of the last coloured statement; a search for "#" from here cannot hit one inside
    // that statement.
    int covered = 0;
    TStatement statement;
    auto comments = [&](int upTo) {
        // What the splitter skipped: separators, and comments from a "#" that
        // begins a statement to the end of the line.
        const size_t hash = text.find('#', static_cast<size_t>(covered));
        if (hash != std::string::npos && static_cast<int>(hash) < upTo)
            colours.Add(static_cast<int>(hash), upTo - static_cast<int>(hash),
                        TColourKind::ckComment);
    };
    try {
        while (splitter.NextStatement(failOffset, statement)) {
            comments(statement.offset);
            colours.Statement(statement.text, statement.offset);
            covered = statement.offset + static_cast<int>(statement.text.size());
        }
        // A comment after the last statement has no statement behind it to trigger the search: in
        // "a;#b" the span 2 to 4 is added here.
        comments(static_cast<int>(text.size()));
    } catch (const MessageError& error) {
        // A bracket error: the runner would run nothing; from the bracket on
        // the line is an error.
        colours.Add(failOffset, static_cast<int>(text.size()) - failOffset, TColourKind::ckError,
                    error.what());
    }
    return colours.spans;
}
