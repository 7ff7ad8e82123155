#pragma once
// The expression tree. Every node carries its binding priority (the kind's
// priority plus 1000 per enclosing parenthesis) and its token text; a node
// owns its two children.
//
// Values are computed in extended precision (long double). They are rounded
// to double, with an overflow check, where the evaluation rules say so: the
// left operand of +, - and *, the divisor, both operands of ^, every function
// argument, and the final value. Evaluation and destruction walk the tree
// with explicit stacks, so no depth of nesting can exhaust the call stack.
#include "eval/NodeRules.h"
#include "platform/MemoryBudget.h"

#include <cstdint>
#include <string>
#include <vector>

class TNode;

// The stacks of the iterative walk, kept by the run state so that a walk
// does not allocate them again.
struct TWalkFrame {
    TNode* node;
    int step; // children visited so far
};
struct TWalkStacks {
    std::vector<TWalkFrame> frames;
    std::vector<long double> values;
};

inline constexpr int kPriorityAdd = 10;
inline constexpr int kPriorityMul = 20;
inline constexpr int kPriorityPow = 30;
inline constexpr int kPriorityUnary = 50;
inline constexpr int kPriorityFunction = 90;
inline constexpr int kPriorityValue = 100000;
inline constexpr int kBracketLevel = 1000;

class TNode {
public:
    TNode(int priority, std::string text) : m_iPriority(priority), m_szText(std::move(text)) {}
    virtual ~TNode();
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;
    // Nodes count against the memory budget (platform/MemoryBudget.h): a
    // tree too large for it throws std::bad_alloc while it is parsed.
    static void* operator new(std::size_t bytes) { return NewCounted(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { DeleteCounted(p, bytes); }

    // The value of this subtree, walked with the given stacks.
    long double Value(TWalkStacks& stacks);
    virtual bool IsOperation() const { return false; }
    virtual TOperation Operation() const = 0;
    // False when an operand that the node's kind needs is missing (a
    // malformed text such as "2+" or "sin()"); evaluating the node then
    // fails with CheckOperands' message "Missing operand of '<text>'".
    bool HasOperands() const;
    void CheckOperands() const;

    TNode* m_pParent = nullptr;
    TNode* m_pLeft = nullptr;
    TNode* m_pRight = nullptr;
    int m_iPriority;
    std::string m_szText;

protected:
    // How the iterative evaluation visits the children of a node.
    enum class Operands {
        None,          // a value: Leaf()
        Right,         // a function or unary operator: Unary(right); a left child is ignored
        LeftThenRight, // Binary(left, right)
        RightThenLeft, // ShortCut(right) may give the result without the left operand
    };
    virtual Operands Kind() const = 0;
    virtual long double Leaf() { return 0.0L; }
    virtual long double Unary(long double) { return 0.0L; }
    virtual long double Binary(long double, long double) { return 0.0L; }
    virtual bool ShortCut(long double, long double&) { return false; }
};

class TNodeOperator : public TNode {
public:
    using TNode::TNode;
    bool IsOperation() const override { return true; }
};

class TNodeValue : public TNode {
public:
    explicit TNodeValue(std::string text) : TNode(kPriorityValue, std::move(text)) {}
    TOperation Operation() const override { return TOperation::Value; }

protected:
    Operands Kind() const override { return Operands::None; }
};

class TNodeFunc : public TNode {
public:
    explicit TNodeFunc(std::string name) : TNode(kPriorityFunction, std::move(name)) {}
    bool IsOperation() const override { return true; }

protected:
    Operands Kind() const override { return Operands::Right; }
    long double Unary(long double right) final { return Apply(RoundToDouble(right)); }
    // The function of its argument, rounded already (noderules::Apply).
    virtual long double Apply(double argument) { return noderules::Apply(Operation(), argument); }
};

class TNodeAdd : public TNodeOperator {
public:
    TNodeAdd() : TNodeOperator(kPriorityAdd, "+") {}
    TOperation Operation() const override { return TOperation::Add; }

protected:
    Operands Kind() const override { return Operands::LeftThenRight; }
    long double Binary(long double left, long double right) override;
};

class TNodeSub : public TNodeOperator {
public:
    TNodeSub() : TNodeOperator(kPriorityAdd, "-") {}
    TOperation Operation() const override { return TOperation::Sub; }

protected:
    Operands Kind() const override { return Operands::LeftThenRight; }
    long double Binary(long double left, long double right) override;
};

class TNodeMul : public TNodeOperator {
public:
    TNodeMul() : TNodeOperator(kPriorityMul, "*") {}
    TOperation Operation() const override { return TOperation::Mul; }

protected:
    Operands Kind() const override { return Operands::LeftThenRight; }
    long double Binary(long double left, long double right) override;
};

// Division by 0 (or by not-a-number) gives 1e30 without evaluating the left
// operand.
class TNodeDiv : public TNodeOperator {
public:
    TNodeDiv() : TNodeOperator(kPriorityMul, "/") {}
    TOperation Operation() const override { return TOperation::Div; }

protected:
    Operands Kind() const override { return Operands::RightThenLeft; }
    bool ShortCut(long double right, long double& result) override;
    long double Binary(long double left, long double right) override;
};

class TNodePow : public TNodeOperator {
public:
    TNodePow() : TNodeOperator(kPriorityPow, "^") {}
    TOperation Operation() const override { return TOperation::Pow; }

protected:
    Operands Kind() const override { return Operands::RightThenLeft; }
    long double Binary(long double left, long double right) override;
};

class TNodePlus : public TNodeOperator {
public:
    TNodePlus() : TNodeOperator(kPriorityUnary, "+") {}
    TOperation Operation() const override { return TOperation::Plus; }

protected:
    Operands Kind() const override { return Operands::Right; }
    long double Unary(long double right) override { return right; }
};

class TNodeMinus : public TNodeOperator {
public:
    TNodeMinus() : TNodeOperator(kPriorityUnary, "-") {}
    TOperation Operation() const override { return TOperation::Minus; }

protected:
    Operands Kind() const override { return Operands::Right; }
    long double Unary(long double right) override { return -right; }
};

class TNodeConst : public TNodeValue {
public:
    TNodeConst(std::string text, double value) : TNodeValue(std::move(text)), m_dValue(value) {}
    double Number() const { return m_dValue; }

protected:
    long double Leaf() override { return m_dValue; }

private:
    double m_dValue;
};

class TNodeSin : public TNodeFunc {
public:
    TNodeSin() : TNodeFunc("sin") {}
    TOperation Operation() const override { return TOperation::Sin; }
};

class TNodeCos : public TNodeFunc {
public:
    TNodeCos() : TNodeFunc("cos") {}
    TOperation Operation() const override { return TOperation::Cos; }
};

class TNodeSqrt : public TNodeFunc {
public:
    TNodeSqrt() : TNodeFunc("sqrt") {}
    TOperation Operation() const override { return TOperation::Sqrt; }
};

class TNodeExp : public TNodeFunc {
public:
    TNodeExp() : TNodeFunc("exp") {}
    TOperation Operation() const override { return TOperation::Exp; }
};

class TNodeSign : public TNodeFunc {
public:
    TNodeSign() : TNodeFunc("sign") {}
    TOperation Operation() const override { return TOperation::Sign; }
};

class TNodeRnd : public TNodeFunc {
public:
    explicit TNodeRnd(uint64_t* state) : TNodeFunc("rnd"), m_pState(state) {}
    TOperation Operation() const override { return TOperation::Rnd; }

protected:
    long double Apply(double argument) override;

private:
    uint64_t* m_pState;
};

class TNodeAbs : public TNodeFunc {
public:
    TNodeAbs() : TNodeFunc("abs") {}
    TOperation Operation() const override { return TOperation::Abs; }
};
