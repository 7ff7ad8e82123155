#pragma once
// Cuts an expression text into tokens and turns each token into a node.
// Parentheses produce no nodes: each "(" raises the priority of the nodes
// read after it by 1000 until its ")".
#include "eval/Nodes.h"
#include "eval/RunState.h"

#include <memory>
#include <string>
#include <vector>

// Gives the names of an expression the nodes of its owner.
class INameBinder {
public:
    virtual ~INameBinder() = default;
    // A node for the variable name `name`, or null for the table's variable
    // (a TNodeVar).
    virtual std::unique_ptr<TNode> BindVariable(const std::string& name) = 0;
    // The node for the sample reference `token` ("[" name ":" index "]").
    virtual std::unique_ptr<TNode> BindSampleReference(const std::string& token) = 0;
};

class TNodeReader {
public:
    // Variables of the table use `state`; `binder` must outlive the reader.
    TNodeReader(TRunState& state, std::string text, INameBinder& binder);

    // The next node, or null at the end of the text.
    std::unique_ptr<TNode> ReadNode();
    bool AtEnd() const { return m_iPos > m_iLength; }

private:
    // The next token and the character that follows it (-1 for none).
    std::string ReadToken(int& following);
    // A literal, a function, a variable or a sample reference.
    std::unique_ptr<TNode> MakeOperand(std::string& token, int following);
    TRunState& m_State;
    INameBinder& m_Binder;
    std::string m_sText;
    int m_iPos = 1;
    int m_iLength;
    int m_iLevel = 0;
    bool m_bAfterValue = false;
};

// One token of an expression as the reader cuts it: its byte offset in the
// text, its text and the character after it (-1 at the end).
struct TExpressionToken {
    int offset;
    std::string text;
    int following;
};
// Every token of `text`, in order: what the parser reads, for the editor's
// colours.
std::vector<TExpressionToken> ExpressionTokens(const std::string& text);
