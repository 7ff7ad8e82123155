#pragma once
// The parse tree of an expression. Every node carries its binding priority
// (the kind's priority plus 1000 per enclosing parenthesis), its token text
// and what it computes; a node owns its two children. The tree is the
// parser's result: eval/ExpressionProgram.h compiles it into the program
// that computes its value. Destruction walks the tree with an explicit
// stack, so no depth of nesting can exhaust the call stack.
#include "eval/NodeRules.h"
#include "platform/MemoryBudget.h"

#include <string>

inline constexpr int kPriorityAdd = 10;
inline constexpr int kPriorityMul = 20;
inline constexpr int kPriorityPow = 30;
inline constexpr int kPriorityUnary = 50;
inline constexpr int kPriorityFunction = 90;
inline constexpr int kPriorityValue = 100000;
inline constexpr int kBracketLevel = 1000;

// Which operands an operation takes.
enum class TOperands {
    None,          // a value
    Right,         // a function or unary operator; a left child is ignored
    LeftThenRight, // + - *
    RightThenLeft, // / and ^: the right operand is evaluated first
};
TOperands OperandsOf(TOperation operation);

class TNode {
public:
    TNode(TOperation operation, int priority, std::string text)
        : m_iPriority(priority), m_szText(std::move(text)), m_eOperation(operation) {}
    virtual ~TNode();
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;
    // Nodes count against the memory budget (platform/MemoryBudget.h): a
    // tree too large for it throws std::bad_alloc while it is parsed.
    static void* operator new(std::size_t bytes) { return NewCounted(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { DeleteCounted(p, bytes); }

    TOperation Operation() const { return m_eOperation; }
    bool IsOperation() const { return m_eOperation != TOperation::Value; }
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

private:
    TOperation m_eOperation;
};

// A value: a literal, a variable, a sample, or a name its expression's
// owner binds.
class TNodeValue : public TNode {
public:
    explicit TNodeValue(std::string text)
        : TNode(TOperation::Value, kPriorityValue, std::move(text)) {}
};

class TNodeConst : public TNodeValue {
public:
    TNodeConst(std::string text, double value) : TNodeValue(std::move(text)), m_dValue(value) {}
    double Number() const { return m_dValue; }

private:
    double m_dValue;
};

// The operators and functions the parser makes, each with its operation,
// priority and text. Variables are TNodeVar (eval/VariableTable.h), sample
// references TNodeZaq (eval/SampleReference.h).
template <TOperation operation, int priority> class TNodeOperator : public TNode {
public:
    explicit TNodeOperator(std::string text) : TNode(operation, priority, std::move(text)) {}
};
class TNodeAdd : public TNodeOperator<TOperation::Add, kPriorityAdd> {
public:
    TNodeAdd() : TNodeOperator("+") {}
};
class TNodeSub : public TNodeOperator<TOperation::Sub, kPriorityAdd> {
public:
    TNodeSub() : TNodeOperator("-") {}
};
class TNodeMul : public TNodeOperator<TOperation::Mul, kPriorityMul> {
public:
    TNodeMul() : TNodeOperator("*") {}
};
// Division by 0 (or by not-a-number) gives 1e30 without evaluating the left
// operand.
class TNodeDiv : public TNodeOperator<TOperation::Div, kPriorityMul> {
public:
    TNodeDiv() : TNodeOperator("/") {}
};
class TNodePow : public TNodeOperator<TOperation::Pow, kPriorityPow> {
public:
    TNodePow() : TNodeOperator("^") {}
};
class TNodePlus : public TNodeOperator<TOperation::Plus, kPriorityUnary> {
public:
    TNodePlus() : TNodeOperator("+") {}
};
class TNodeMinus : public TNodeOperator<TOperation::Minus, kPriorityUnary> {
public:
    TNodeMinus() : TNodeOperator("-") {}
};

// A function of eval/ExpressionFunctions.h; its text is the name.
class TNodeFunc : public TNode {
public:
    explicit TNodeFunc(TFunction function)
        : TNode(TOperation::Function, kPriorityFunction, FunctionInfo(function).name),
          m_eFunction(function) {}
    TFunction Function() const { return m_eFunction; }

private:
    TFunction m_eFunction;
};
