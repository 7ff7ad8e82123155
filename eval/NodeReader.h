#pragma once
// Cuts an expression text into tokens and turns each token into a node.
// Parentheses produce no nodes: each "(" raises the priority of the nodes
// read after it by 1000 until its ")".
#include "eval/Nodes.h"
#include "eval/RunState.h"

#include <memory>
#include <string>

class TNodeReader {
public:
    // Variables, rnd() and sample references of the nodes use `state`.
    TNodeReader(TRunState& state, std::string text);

    // The next node, or null at the end of the text.
    std::unique_ptr<TNode> ReadNode();
    bool AtEnd() const { return m_iPos > m_iLength; }

private:
    // The next token and the character that follows it (-1 for none).
    std::string ReadToken(int& following);
    void ReadSampleToken(std::string& token, int& following);
    std::unique_ptr<TNode> MakeFunction(const std::string& name) const;

    TRunState& m_State;
    std::string m_sText;
    int m_iPos = 1;
    int m_iLength;
    int m_iLevel = 0;
    bool m_bAfterValue = false;
};
