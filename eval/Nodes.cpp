#include "eval/Nodes.h"

#include "eval/Random.h"
#include "platform/Errors.h"
#include "platform/MathRules.h"
#include "platform/Text.h"

#include <cmath>
#include <vector>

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
        delete node;
    }
}

bool TNode::HasOperands() const {
    Operands kind = Kind();
    bool missing = (kind != Operands::None && m_pRight == nullptr) ||
                   ((kind == Operands::LeftThenRight || kind == Operands::RightThenLeft) &&
                    m_pLeft == nullptr);
    return !missing;
}

void TNode::CheckOperands() const {
    if (!HasOperands())
        throw MessageError(Format("Missing operand of '%s'", m_szText.c_str()));
}

long double TNode::Value(TWalkStacks& stacks) {
    // Post-order walk with an explicit stack. `step` counts the children
    // already visited; their values wait on `values`. The stacks of the last
    // walk are reused; a walk that starts while another one runs simply gets
    // fresh ones.
    std::vector<TWalkFrame> frames;
    std::vector<long double> values;
    frames.swap(stacks.frames);
    values.swap(stacks.values);
    frames.clear();
    values.clear();
    frames.push_back({this, 0});
    while (!frames.empty()) {
        size_t top = frames.size() - 1;
        TNode* node = frames[top].node;
        int step = frames[top].step++;
        switch (node->Kind()) {
        case Operands::None:
            values.push_back(node->Leaf());
            frames.pop_back();
            break;
        case Operands::Right:
            if (step == 0) {
                node->CheckOperands();
                frames.push_back({node->m_pRight, 0});
            } else {
                long double right = values.back();
                values.back() = Checked(node->Unary(right));
                frames.pop_back();
            }
            break;
        case Operands::LeftThenRight:
            if (step == 0) {
                node->CheckOperands();
                frames.push_back({node->m_pLeft, 0});
            } else if (step == 1) {
                frames.push_back({node->m_pRight, 0});
            } else {
                long double right = values.back();
                values.pop_back();
                values.back() = Checked(node->Binary(values.back(), right));
                frames.pop_back();
            }
            break;
        case Operands::RightThenLeft:
            if (step == 0) {
                node->CheckOperands();
                frames.push_back({node->m_pRight, 0});
            } else if (step == 1) {
                long double result = 0.0L;
                if (node->ShortCut(values.back(), result)) {
                    values.back() = result;
                    frames.pop_back();
                } else {
                    frames.push_back({node->m_pLeft, 0});
                }
            } else {
                long double left = values.back();
                values.pop_back();
                values.back() = Checked(node->Binary(left, values.back()));
                frames.pop_back();
            }
            break;
        }
    }
    long double result = values.back();
    frames.swap(stacks.frames);
    values.swap(stacks.values);
    return result;
}

double RoundToDouble(long double value) {
    double rounded = static_cast<double>(value);
    if (std::isinf(rounded))
        throw PlatformError(kFloatOverflowText);
    return rounded;
}

long double Checked(long double value) {
    if (std::isinf(value))
        throw PlatformError(kFloatOverflowText);
    if (std::isnan(value))
        throw PlatformError(kFloatInvalidText);
    return value;
}

long double TNodeAdd::Binary(long double left, long double right) {
    TStrictRounding strict;
    return noderules::Add(strict, left, right);
}

long double TNodeSub::Binary(long double left, long double right) {
    TStrictRounding strict;
    return noderules::Subtract(strict, left, right);
}

long double TNodeMul::Binary(long double left, long double right) {
    TStrictRounding strict;
    return noderules::Multiply(strict, left, right);
}

bool TNodeDiv::ShortCut(long double right, long double& result) {
    TStrictRounding strict;
    if (noderules::DividesByZero(strict, right)) {
        result = noderules::kDivisionByZero;
        return true;
    }
    return false;
}

long double TNodeDiv::Binary(long double left, long double right) {
    TStrictRounding strict;
    return noderules::Divide(strict, left, right);
}

long double TNodePow::Binary(long double left, long double right) {
    TStrictRounding strict;
    return noderules::Power(strict, left, right);
}

long double TNodeRnd::Apply(double argument) {
    return noderules::Random(argument, NextRandom(*m_pState));
}
