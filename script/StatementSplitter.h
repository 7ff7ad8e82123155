#pragma once
// Cuts a script into statements. Separators are ";", LF and CR, and count
// only outside brackets; "(" "[" "{" must be closed by their own partners;
// "#" starts a comment that runs to the end of its line. A statement that
// begins with "#" is skipped.
#include <cstddef>
#include <string>

class TBracketStack {
public:
    // Updates the stack for one character; throws a MessageError on a
    // bracket error.
    void Track(char c);
    int Depth() const { return m_iDepth; }

private:
    static constexpr int kCapacity = 1000;
    unsigned char m_Stack[kCapacity] = {};
    int m_iDepth = 0;
};

struct TStatement {
    std::string text;
    int offset; // of its first character in the script
};

class TStatementSplitter {
public:
    // `script` must stay alive and zero-terminated while the splitter is used.
    explicit TStatementSplitter(const char* script);

    // The next statement; false at the end of the script. `failOffset` is the
    // offset of the last character examined (the bracket of a bracket error).
    bool NextStatement(int& failOffset, TStatement& statement);
    // The same without the copy: where the next statement lies.
    bool NextStatementPlace(int& failOffset, int& offset, std::size_t& length);
    int Depth() const { return m_Brackets.Depth(); }

private:
    // Scans one raw token; returns its length (0 at the end of the script).
    size_t NextToken(int& failOffset, const char*& start);
    void SkipSeparators();

    const char* m_pCurrent;
    const char* m_pStart;
    TBracketStack m_Brackets;
};
