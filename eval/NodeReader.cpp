#include "eval/NodeReader.h"

#include "eval/Evaluator.h"
#include "eval/SampleReference.h"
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

TNodeReader::TNodeReader(TRunState& state, std::string text, INameBinder* binder)
    : m_State(state), m_pBinder(binder), m_sText(std::move(text)),
      m_iLength(static_cast<int>(m_sText.size())) {}

std::string TNodeReader::ReadToken(int& following) {
    following = -1;
    while (m_iPos <= m_iLength && IsCSpace(m_sText[m_iPos - 1]))
        ++m_iPos;
    if (m_iPos > m_iLength)
        return {};
    char c = m_sText[m_iPos - 1];
    ++m_iPos;
    std::string token(1, c);
    if (IsOperatorChar(c) || m_iPos > m_iLength)
        return token;
    if (c == '[') {
        ReadSampleToken(token, following);
        return token;
    }
    bool number = IsNumberChar(c);
    for (;;) {
        char d = m_sText[m_iPos - 1];
        bool stop = IsOperatorChar(d) || (number ? !IsNumberChar(d) : (IsDigit(d) || IsCSpace(d)));
        if (stop) {
            following = static_cast<unsigned char>(d);
            break;
        }
        token += d;
        ++m_iPos;
        if (m_iPos > m_iLength)
            break;
    }
    return token;
}

void TNodeReader::ReadSampleToken(std::string& token, int& following) {
    int depth = 1;
    while (depth != 0) {
        char c = m_sText[m_iPos - 1];
        token += c;
        if (c == ']')
            --depth;
        else if (c == '[')
            ++depth;
        ++m_iPos;
        if (m_iPos > m_iLength)
            return;
    }
    following = static_cast<unsigned char>(m_sText[m_iPos - 1]);
}

std::unique_ptr<TNode> TNodeReader::MakeFunction(const std::string& name) const {
    if (name == "sin")
        return std::make_unique<TNodeSin>();
    if (name == "cos")
        return std::make_unique<TNodeCos>();
    if (name == "sqrt")
        return std::make_unique<TNodeSqrt>();
    if (name == "exp")
        return std::make_unique<TNodeExp>();
    if (name == "sign")
        return std::make_unique<TNodeSign>();
    if (name == "rnd")
        return std::make_unique<TNodeRnd>(&m_State.RandomState);
    if (name == "abs")
        return std::make_unique<TNodeAbs>();
    throw MessageError(Format("Unknown function %s", name.c_str()));
}

std::unique_ptr<TNode> TNodeReader::ReadNode() {
    std::string token;
    int following = -1;
    for (;;) {
        token = ReadToken(following);
        if (token.empty())
            return nullptr;
        if (token == "(")
            m_iLevel += kBracketLevel;
        else if (token == ")")
            m_iLevel -= kBracketLevel;
        else
            break;
    }
    std::unique_ptr<TNode> node;
    char c = token[0];
    if (c == '+') {
        node = m_bAfterValue ? std::unique_ptr<TNode>(std::make_unique<TNodeAdd>())
                             : std::make_unique<TNodePlus>();
    } else if (c == '-') {
        node = m_bAfterValue ? std::unique_ptr<TNode>(std::make_unique<TNodeSub>())
                             : std::make_unique<TNodeMinus>();
    } else if (c == '*') {
        node = std::make_unique<TNodeMul>();
    } else if (c == '/') {
        node = std::make_unique<TNodeDiv>();
    } else if (c == '^') {
        node = std::make_unique<TNodePow>();
    } else if (IsNumberChar(c)) {
        double value = ToNumber(token);
        node = std::make_unique<TNodeConst>(std::move(token), value);
    } else if (following == '(') {
        node = MakeFunction(token);
    } else if (IsVariableName(token)) {
        if (m_pBinder != nullptr)
            node = m_pBinder->BindVariable(token);
        if (!node)
            node = std::make_unique<TNodeVar>(m_State, std::move(token));
    } else {
        if (m_pBinder != nullptr)
            node = m_pBinder->BindSampleReference(token);
        if (!node)
            node = std::make_unique<TNodeZaq>(m_State, std::move(token));
    }
    node->m_iPriority += m_iLevel;
    m_bAfterValue = !node->IsOperation();
    return node;
}
