/*
 * Walks once through a zero-terminated text and hands out its statements one by one. A bracket
 * stack sees each character outside comments, and a separator ends a token only while that stack
 * is empty. The position and the stack carry over from call to call, so after a bracket error the
 * splitter must not be used further.
 */
#include "script/StatementSplitter.h"

#include "platform/Errors.h"

namespace {
bool IsSeparator(char c) {
    return c == ';' || c == '\n' || c == '\r';
}

// The kind of an opening bracket "([{" as 0, 1, 2; -1 for anything else.
int OpenKind(char c) {
    return c == '(' ? 0 : c == '[' ? 1 : c == '{' ? 2 : -1;
}

// The kind of a closing bracket ")]}" in the same order.
int CloseKind(char c) {
    return c == ')' ? 0 : c == ']' ? 1 : c == '}' ? 2 : -1;
}
} // namespace

void TBracketStack::Track(char c) {
    int open = OpenKind(c);
    if (open >= 0) {
        m_Stack[m_iDepth] = static_cast<unsigned char>(open);
        m_iDepth += 1;
        // The bracket that fills the last slot is refused, so 999 open brackets are the deepest
        // nesting accepted and the next write stays inside the array.
        if (m_iDepth >= kCapacity)
            throw MessageError("Internal brackets stack overflow");
        return;
    }
    int close = CloseKind(c);
    if (close >= 0) {
        m_iDepth -= 1;
        // Tested before the stack is read, since the depth is -1 here.
        if (m_iDepth < 0)
            throw MessageError("Internal brackets stack underflow");
        if (m_Stack[m_iDepth] != close)
            throw MessageError("Unexpected closing bracket");
    }
}

TStatementSplitter::TStatementSplitter(const char* script) : m_pCurrent(script), m_pStart(script) {
    SkipSeparators();
}

void TStatementSplitter::SkipSeparators() {
    while (IsSeparator(*m_pCurrent))
        ++m_pCurrent;
}

size_t TStatementSplitter::NextToken(int& failOffset, const char*& start) {
    const char* p = m_pCurrent;
    while (*p != '\0') {
        failOffset = static_cast<int>(p - m_pStart);
        // The rest of the line is passed over without Track, so brackets in a comment do not
        // count. The token ends here at any depth.
        if (*p == '#') {
            while (*p != '\0' && *p != '\n' && *p != '\r')
                ++p;
            break;
        }
        m_Brackets.Track(*p);
        if (m_Brackets.Depth() == 0 && IsSeparator(*p))
            break;
        ++p;
    }
    start = m_pCurrent;
    size_t length = static_cast<size_t>(p - m_pCurrent);
    m_pCurrent = p;
    // The next token thus starts on a character that is no separator, which is why length 0 can
    // only mean the end of the script.
    SkipSeparators();
    return length;
}

bool TStatementSplitter::NextStatementPlace(int& failOffset, int& offset, std::size_t& length) {
    for (;;) {
        const char* start = nullptr;
        length = NextToken(failOffset, start);
        if (length == 0)
            return false;
        if (*start == '#')
            continue;
        offset = static_cast<int>(start - m_pStart);
        return true;
    }
}

bool TStatementSplitter::NextStatement(int& failOffset, TStatement& statement) {
    std::size_t length = 0;
    if (!NextStatementPlace(failOffset, statement.offset, length))
        return false;
    statement.text.assign(m_pStart + statement.offset, length);
    return true;
}
