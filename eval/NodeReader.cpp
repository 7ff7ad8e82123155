#include "eval/NodeReader.h"

#include "eval/Evaluator.h"
#include "eval/ExpressionFunctions.h"
#include "eval/SampleReference.h"
#include "eval/VariableTable.h"
#include "platform/Errors.h"
#include "platform/Text.h"

namespace {

bool IsOperatorChar(char c) {
    switch (c) {
    case '/':
    case '*':
    case '+':
    case '-':
    case '^':
    case '(':
    case ')':
        return true;
    default:
        return false;
    }
}
bool IsNumberChar(char c) {
    return IsDigit(c) || c == '.' || c == ',';
}

} // namespace

// The length comes from m_sText because text is already moved from; this relies on m_sText being
// declared before m_iLength.
TNodeReader::TNodeReader(TRunState& state, std::string text, INameBinder& binder)
    : m_State(state), m_Binder(binder), m_sText(std::move(text)),
      m_iLength(static_cast<int>(m_sText.size())) {}

namespace {

// The token at 1-based position `pos` of `text` (blanks before it skipped),
// moving `pos` past it; `following` is the character after it, -1 at the
// end. The one cut of expressions into tokens: the parser's and the
// editor's colours.
void ReadSampleToken(const std::string& text, int& pos, std::string& token, int& following) {
    // Entered just past the opening '[', with at least one character left. Counting depth keeps a
    // reference nested in an index within one token: "[a:[b:1]+2]" is read whole.
    const int length = static_cast<int>(text.size());
    int depth = 1;
    while (depth != 0) {
        char c = text[pos - 1];
        token += c;
        if (c == ']')
            --depth;
        else if (c == '[')
            ++depth;
        ++pos;
        if (pos > length)
            return;
    }
    // Unsigned, so that no byte above 127 can be mistaken for the -1 of the end.
    following = static_cast<unsigned char>(text[pos - 1]);
}

// A name ends before a digit ('x1' is two tokens), unless the name with the
// digits is a function's and "(" follows them ("log10("): then the digits
// join `token` and `pos` moves past them.
bool ReadFunctionDigits(const std::string& text, int& pos, std::string& token) {
    const int length = static_cast<int>(text.size());
    int end = pos;
    while (end <= length && IsDigit(text[end - 1]))
        ++end;
    if (end > length || text[end - 1] != '(')
        return false;
    const std::string name = token + text.substr(pos - 1, end - pos);
    if (FindExpressionFunction(name) == nullptr)
        return false;
    token = name;
    pos = end;
    return true;
}

// A number with a digit, directly followed by "e" or "E", an optional sign
// and digits, takes them as its exponent ("2.5E6", "1e-3"); `pos` is at the
// "e". Otherwise the "e" starts a name, as the constant e ("2e" is the two
// tokens 2 and e).
bool ReadExponent(const std::string& text, int& pos, std::string& token) {
    const int length = static_cast<int>(text.size());
    if (token.find_first_of("0123456789") == std::string::npos)
        return false;
    int end = pos + 1;
    if (end <= length && (text[end - 1] == '+' || text[end - 1] == '-'))
        ++end;
    const int digits = end;
    while (end <= length && IsDigit(text[end - 1]))
        ++end;
    if (end == digits)
        return false;
    token += text.substr(pos - 1, end - pos);
    pos = end;
    return true;
}

std::string ReadExpressionToken(const std::string& text, int& pos, int& following) {
    const int length = static_cast<int>(text.size());
    following = -1;
    while (pos <= length && IsCSpace(text[pos - 1]))
        ++pos;
    if (pos > length)
        return {};
    char c = text[pos - 1];
    ++pos;
    std::string token(1, c);
    if (IsOperatorChar(c) || pos > length)
        return token;
    if (c == '[') {
        ReadSampleToken(text, pos, token, following);
        return token;
    }
    bool number = IsNumberChar(c);
    for (;;) {
        char d = text[pos - 1];
        bool stop = IsOperatorChar(d) || (number ? !IsNumberChar(d) : (IsDigit(d) || IsCSpace(d)));
        if (stop && !number && IsDigit(d) && ReadFunctionDigits(text, pos, token)) {
            following = '(';
            break;
        }
        if (stop && number && (d == 'e' || d == 'E') && ReadExponent(text, pos, token)) {
            following = pos > length ? -1 : static_cast<unsigned char>(text[pos - 1]);
            break;
        }
        if (stop) {
            following = static_cast<unsigned char>(d);
            break;
        }
        token += d;
        ++pos;
        if (pos > length)
            break;
    }
    return token;
}

} // namespace

std::string TNodeReader::ReadToken(int& following) {
    return ReadExpressionToken(m_sText, m_iPos, following);
}

std::vector<TExpressionToken> ExpressionTokens(const std::string& text) {
    std::vector<TExpressionToken> tokens;
    int pos = 1;
    const int length = static_cast<int>(text.size());
    for (;;) {
        while (pos <= length && IsCSpace(text[pos - 1]))
            ++pos;
        // Blanks are skipped before this so that the offset is that of the token's own first byte:
        // " a+1" gives 1, 2 and 3.
        const int offset = pos - 1;
        int following = -1;
        std::string token = ReadExpressionToken(text, pos, following);
        if (token.empty())
            return tokens;
        tokens.push_back({offset, std::move(token), following});
    }
}

namespace {

std::unique_ptr<TNode> MakeFunction(const std::string& name) {
    if (const TFunctionInfo* function = FindExpressionFunction(name))
        return std::make_unique<TNodeFunc>(function->function);
    throw MessageError(Format("Unknown function %s", name.c_str()));
}

// "+" and "-" after a value are the binary operators, elsewhere the unary
// ones; null for a token that is no operator.
std::unique_ptr<TNode> MakeOperator(char c, bool afterValue) {
    switch (c) {
    case '+':
        return afterValue ? std::unique_ptr<TNode>(std::make_unique<TNodeAdd>())
                          : std::make_unique<TNodePlus>();
    case '-':
        return afterValue ? std::unique_ptr<TNode>(std::make_unique<TNodeSub>())
                          : std::make_unique<TNodeMinus>();
    case '*':
        return std::make_unique<TNodeMul>();
    case '/':
        return std::make_unique<TNodeDiv>();
    case '^':
        return std::make_unique<TNodePow>();
    default:
        return nullptr;
    }
}

} // namespace

std::unique_ptr<TNode> TNodeReader::MakeOperand(std::string& token, int following) {
    if (IsNumberChar(token[0])) {
        // Converted before the token is moved into the node; within one call the order of the two
        // would be unspecified.
        const double value = ToNumber(token);
        return std::make_unique<TNodeConst>(std::move(token), value);
    }
    // Only a '(' directly after the name makes a function: in "sin (x)" a blank follows, so sin
    // goes on as a name.
    if (following == '(')
        return MakeFunction(token);
    if (!IsVariableName(token))
        return m_Binder.BindSampleReference(token);
    std::unique_ptr<TNode> node = m_Binder.BindVariable(token);
    if (!node)
        node = std::make_unique<TNodeVar>(m_State, std::move(token));
    return node;
}

std::unique_ptr<TNode> TNodeReader::ReadNode() {
    std::string token;
    int following = -1;
    for (;;) {
        token = ReadToken(following);
        if (token.empty())
            return nullptr;
        // Brackets leave m_bAfterValue alone, so the minus is binary in "(1)-2" and unary in
        // "2*(-3)".
        if (token == "(")
            m_iLevel += kBracketLevel;
        else if (token == ")")
            m_iLevel -= kBracketLevel;
        else
            break;
    }
    std::unique_ptr<TNode> node = MakeOperator(token[0], m_bAfterValue);
    if (!node)
        node = MakeOperand(token, following);
    // In "(1+2)*3" the + gets 10 + 1000 = 1010 and so outranks the * with 20.
    node->m_iPriority += m_iLevel;
    m_bAfterValue = !node->IsOperation();
    return node;
}
