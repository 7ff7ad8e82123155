/*
 * Decides which children each kind of parse-tree node needs, checks that they are there, and frees
 * whole subtrees; the check relies on the operation-to-operands mapping, so a new operation must
 * be added there.
 */
#include "eval/Nodes.h"

#include "platform/Errors.h"
#include "platform/Text.h"

#include <vector>

TOperands OperandsOf(TOperation operation) {
    switch (operation) {
    case TOperation::Value:
        return TOperands::None;
    case TOperation::Add:
    case TOperation::Sub:
    case TOperation::Mul:
        return TOperands::LeftThenRight;
    case TOperation::Div:
    case TOperation::Pow:
        return TOperands::RightThenLeft;
    case TOperation::Plus:
    case TOperation::Minus:
    case TOperation::Function:
        return TOperands::Right;
    }
    // Reached only by an operation not listed above, for which HasOperands then reports nothing
    // missing.
    return TOperands::None;
}

TNode::~TNode() {
    // Children are detached and destroyed one by one, so a subtree of any
    // depth is released without recursion. Leaves go at once; only inner
    // nodes wait on the list.
    std::vector<TNode*> pending;
    auto release = [&pending](TNode*& child) {
        if (child == nullptr)
            return;
        if (child->m_pLeft == nullptr && child->m_pRight == nullptr)
            delete child;
        else
            pending.push_back(child);
        child = nullptr;
    };
    release(m_pLeft);
    release(m_pRight);
    while (!pending.empty()) {
        TNode* node = pending.back();
        pending.pop_back();
        release(node->m_pLeft);
        release(node->m_pRight);
        // Both child links are null by now, so the destructor this runs finds nothing to release
        // and goes no deeper.
        delete node;
    }
}

bool TNode::HasOperands() const {
    const TOperands kind = OperandsOf(m_eOperation);
    // A sole operand sits in m_pRight: with only that child set, Minus passes but Sub lacks its
    // left operand.
    const bool missing = (kind != TOperands::None && m_pRight == nullptr) ||
                         ((kind == TOperands::LeftThenRight || kind == TOperands::RightThenLeft) &&
                          m_pLeft == nullptr);
    return !missing;
}

void TNode::CheckOperands() const {
    if (!HasOperands())
        throw MessageError(Format("Missing operand of '%s'", m_szText.c_str()));
}
