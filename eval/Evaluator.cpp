// Parsing by priorities. There is no grammar: every node has a priority
//
//     + -  (binary)        10      ^                   30
//     * /                  20      + -  (unary)        50
//     sin cos ... abs      90      literal, variable,  100000
//                                  sample reference
//
// plus 1000 for each enclosing parenthesis, and each new node n is placed by
// comparing priorities along the tree's right edge:
//  - the first node becomes the root;
//  - if root < n: walk down the right children to the first node m with
//    m >= n and put n in m's place with m as n's left child; when there is
//    none, n becomes the right child of the last node of the walk;
//  - otherwise n becomes the new root with the old root as its left child
//    (a value outside all parentheses cannot: "Cannot parse").
// So every binary operator is left-associative and unary minus binds tighter
// than ^. The right edge always has strictly rising priorities, so the walk
// is bounded by the number of distinct priorities, not by the text's length.
#include "eval/Evaluator.h"

#include "eval/ExpressionProgram.h"
#include "eval/NodeReader.h"
#include "eval/ProgramRunner.h"
#include "eval/RunState.h"
#include "eval/VariableTable.h"
#include "platform/Errors.h"
#include "platform/Text.h"

namespace {

void LinkAbove(TNode* m, TNode* n) {
    if (!m->IsOperation() && !n->IsOperation())
        throw MessageError(
            Format("Error around '%s' and '%s'", m->m_szText.c_str(), n->m_szText.c_str()));
    if (m->m_pParent != nullptr) {
        m->m_pParent->m_pRight = n;
        n->m_pParent = m->m_pParent;
    }
    n->m_pLeft = m;
    m->m_pParent = n;
}

// Places n below root (whose priority is lower than n's); takes ownership of
// n on success.
void InsertNode(TNode* root, std::unique_ptr<TNode>& n) {
    TNode* last = nullptr;
    for (TNode* m = root; m != nullptr; m = m->m_pRight) {
        if (m->m_iPriority >= n->m_iPriority) {
            LinkAbove(m, n.get()); // may throw: n is released only once linked
            static_cast<void>(n.release());
            return;
        }
        last = m;
    }
    TNode* node = n.release();
    last->m_pRight = node;
    node->m_pParent = last;
}

} // namespace

TEvaluator::TEvaluator(TRunState& state) : m_State(state) {
    ResetVariables(state);
}

std::unique_ptr<TNode> ParseExpression(TRunState& state, const std::string& text,
                                       INameBinder& binder) {
    TNodeReader reader(state, Trim(text), binder);
    std::unique_ptr<TNode> root;
    while (!reader.AtEnd()) {
        std::unique_ptr<TNode> n = reader.ReadNode();
        if (!n)
            break;
        if (!root) {
            root = std::move(n);
        } else if (root->m_iPriority < n->m_iPriority) {
            InsertNode(root.get(), n);
        } else {
            if (n->m_iPriority == kPriorityValue)
                throw MessageError(Format("Cannot parse %s", n->m_szText.c_str()));
            n->m_pLeft = root.release();
            n->m_pLeft->m_pParent = n.get();
            root = std::move(n);
        }
    }
    if (!root)
        throw MessageError("Not an expression");
    return root;
}

TEvaluator::TEvaluator(TRunState& state, const std::string& text)
    : m_State(state),
      m_pProgram(std::make_unique<TExpressionProgram>(state, text, TSampleNames::Variables)),
      m_pRunner(std::make_unique<TProgramRunner>(state, *m_pProgram, 1)) {
    m_pRunner->Run(0, 1, nullptr, true, 0, m_pProgram->ExpressionStart());
    if (m_pProgram->ParseFailed())
        throw MessageError(m_pProgram->ParseError());
}

TEvaluator::~TEvaluator() = default;

double TEvaluator::Evaluate(std::string* variablesText) {
    if (variablesText != nullptr)
        LoadVariables(*variablesText);
    double value = 0.0;
    if (m_pProgram)
        m_pRunner->Run(0, 1, &value, true, m_pProgram->ExpressionStart(),
                       m_pProgram->Instructions().size());
    if (variablesText != nullptr)
        *variablesText = SaveVariables();
    return value;
}

double EvaluateText(TRunState& state, const std::string& text) {
    return TEvaluator(state, text).Evaluate();
}
