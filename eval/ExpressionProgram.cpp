/*
 * Compiles an expression text into instructions for a stack machine. Parsing comes first and calls
 * back into the program to bind names and to collect sample references; their index expressions
 * are then compiled, and the parsed tree last. Emit tracks which instruction produced each value
 * on the stack, so that a later user can mark an operand as rounded. For programs over lanes a
 * final pass replays the finished instructions on a stack of its own and records the runs that can
 * be computed as chains of doubles. That pass reads the rounding marks, so it must come after all
 * compiling.
 */
#include "eval/ExpressionProgram.h"

#include "eval/Evaluator.h"
#include "eval/RunState.h"
#include "eval/SampleReference.h"
#include "eval/VariableTable.h"
#include "platform/Assert.h"
#include "platform/Errors.h"

#include <algorithm>

namespace {

using Op = TProgramOp;
using Instruction = TProgramInstruction;

// "x", "n" or "y" of a sample: a leaf that the runner fills from the
// sample's number.
class TNodeBound : public TNodeValue {
public:
    TNodeBound(std::string name, TProgramOp op) : TNodeValue(std::move(name)), m_eOp(op) {}
    TProgramOp Bound() const { return m_eOp; }

private:
    TProgramOp m_eOp;
};

// Fail is not a leaf here, so a sign applied to it emits no Plus and sets no check.
bool IsLeaf(Op op) {
    return op == Op::Const || op == Op::Var || op == Op::X || op == Op::N || op == Op::Y ||
           op == Op::Ref;
}

// Finds the chains (TProgramChain) of a program's expression from the
// values its instructions push, in order: a uniform leaf (a literal or a
// variable), a chain so far, or any other value, each with its first
// instruction.
class TChainFinder {
public:
    TChainFinder(BudgetVector<Instruction>& program, BudgetVector<TProgramChain>& chains,
                 std::size_t& maxSteps)
        : m_Program(program), m_Chains(chains), m_MaxSteps(maxSteps) {}

    void Step(std::size_t i) {
        const Instruction& in = m_Program[i];
        switch (in.op) {
        case Op::Const:
        case Op::Var:
            m_Stack.push_back({Kind::Uniform, i, {}, {}});
            break;
        case Op::X:
        case Op::N:
        case Op::Y: {
            // A bare leaf is a chain without steps; it is recorded only if a later operation adds
            // one.
            Value leaf{Kind::Chain, i, {}, {}};
            leaf.chain.leaf = i;
            leaf.chain.end = i + 1;
            m_Stack.push_back(std::move(leaf));
            break;
        }
        case Op::Ref:
        case Op::Fail:
            m_Stack.push_back({Kind::Other, i, {}, {}});
            break;
        // Guard moves no value, and StoreIndex stands only before the expression's start, where
        // the finder does not look.
        case Op::Guard:
        case Op::StoreIndex:
            break;
        case Op::Plus:
        case Op::Minus:
        case Op::Function:
        case Op::Rnd:
            Unary(in, i);
            break;
        case Op::Add:
        case Op::Sub:
        case Op::Mul:
            Binary(in, i);
            break;
        case Op::Div:
        case Op::Pow: {
            // The right operand is compiled first, so the value popped first is the dividend or
            // base. Both are finished alike, and the smaller start is right in either order.
            Value right = Pop();
            Value left = Pop();
            Finish(left);
            Finish(right);
            m_Stack.push_back({Kind::Other, std::min(left.start, right.start), {}, {}});
            break;
        }
        case Op::Result: {
            Value value = Pop();
            Finish(value);
            break;
        }
        }
    }

private:
    enum class Kind { Uniform, Chain, Other };
    struct Value {
        Kind kind;
        // First instruction of the whole value, which may precede the chain's leaf: in 2*x the
        // start is the literal at 0 and the leaf is at 1.
        std::size_t start;
        TProgramChain chain;
        // The chain's variables: (instruction, step).
        BudgetVector<std::pair<std::size_t, std::size_t>> variables;
    };

    Value Pop() {
        Value value = std::move(m_Stack.back());
        m_Stack.pop_back();
        return value;
    }

    // Rewrites the top value in place, so its start stays. A sign on a literal or variable makes
    // it Other: x + -2 gives no chain longer than the bare x.
    void Unary(const Instruction& in, std::size_t i) {
        Value& top = m_Stack.back();
        const bool abs = in.op == Op::Function && in.function == TFunction::Abs;
        if (top.kind != Kind::Chain || !(in.op == Op::Plus || in.op == Op::Minus || abs)) {
            Finish(top);
            top.kind = Kind::Other;
            return;
        }
        // +v only checks its leaf, which the chain does too.
        if (in.op == Op::Minus)
            top.chain.steps.push_back({TChainOp::Negate});
        else if (abs)
            top.chain.steps.push_back({TChainOp::Abs});
        top.chain.end = i + 1;
    }

    void Binary(const Instruction& in, std::size_t i) {
        Value right = Pop();
        Value left = Pop();
        const bool chainLeft = left.kind == Kind::Chain && right.kind == Kind::Uniform;
        const bool chainRight = left.kind == Kind::Uniform && right.kind == Kind::Chain;
        // A chain holds doubles, so a result that its user takes in extended precision cannot join
        // one. In 2+x*3 the product is a right operand and stays unrounded, so no chain forms;
        // x*3+2 becomes one chain with the steps Mul 3 and Add 2.
        if (!in.rounded || (!chainLeft && !chainRight)) {
            Finish(left);
            Finish(right);
            m_Stack.push_back({Kind::Other, left.start, {}, {}});
            return;
        }
        Value value = std::move(chainLeft ? left : right);
        // A uniform value is a single Const or Var, so its start is the instruction that holds the
        // operand.
        const std::size_t operand = (chainLeft ? right : left).start;
        TChainStep step{in.op == Op::Add ? TChainOp::Add : TChainOp::Mul, m_Program[operand].value};
        if (in.op == Op::Sub)
            step.op = chainLeft ? TChainOp::Sub : TChainOp::SubFrom;
        // The index is taken before the step is appended, so it names the step that this variable
        // feeds.
        if (m_Program[operand].op == Op::Var)
            value.variables.emplace_back(operand, value.chain.steps.size());
        value.chain.steps.push_back(step);
        value.chain.end = i + 1;
        value.start = left.start;
        m_Stack.push_back(std::move(value));
    }

    // A chain that goes no further: kept when it has a step.
    void Finish(Value& value) {
        if (value.kind != Kind::Chain || value.chain.steps.empty())
            return;
        // The variables are read in the order of their instructions.
        std::sort(value.variables.begin(), value.variables.end());
        // Step order can differ from instruction order. In a*abs(b+x) the steps are Add b, Abs,
        // Mul a, but a is instruction 0 and b is 1, so the list becomes (2, a), (0, b).
        for (const auto& [at, step] : value.variables)
            value.chain.variables.emplace_back(step, m_Program[at].node);
        m_MaxSteps = std::max(m_MaxSteps, value.chain.steps.size());
        // The size before the append is the new chain's index. A finished chain's value becomes
        // Other or is dropped, so no instruction starts two chains.
        m_Program[value.start].chain = static_cast<int>(m_Chains.size());
        m_Chains.push_back(std::move(value.chain));
    }

    BudgetVector<Instruction>& m_Program;
    BudgetVector<TProgramChain>& m_Chains;
    std::size_t& m_MaxSteps;
    BudgetVector<Value> m_Stack;
};

} // namespace

TExpressionProgram::TExpressionProgram(TRunState& state, const std::string& text,
                                       TSampleNames names)
    : m_State(state), m_eNames(names) {
    std::unique_ptr<TNode> root;
    // Only a MessageError is kept as the parse error; other exceptions leave the constructor.
    // References bound before the error remain in the list.
    try {
        root = ParseExpression(state, text, *this);
    } catch (const MessageError& error) {
        m_sParseError = error.what();
    }
    for (std::size_t r = 0; r < m_References.size(); ++r) {
        Compile(m_References[r].index.get());
        MarkRounded(0);
        Emit({Op::StoreIndex, static_cast<int>(r)}, 1, 0);
    }
    // Set before the early return, so after a parse error it equals the program's size and the
    // expression part is empty.
    m_iExpressionStart = m_Program.size();
    if (!root)
        return;
    // The tree is kept because Var and Fail instructions and the chains' variables point into it.
    m_pRoot = std::move(root);
    Compile(m_pRoot.get());
    MarkRounded(0);
    Emit({Op::Result}, 1, 0);
    if (m_eNames == TSampleNames::Lanes)
        FindChains();
}

TExpressionProgram::~TExpressionProgram() = default;

// Null makes the reader create a table variable. Over lanes these three exact names hide table
// variables, inside index expressions too, as those are parsed with this same binder.
std::unique_ptr<TNode> TExpressionProgram::BindVariable(const std::string& name) {
    if (m_eNames != TSampleNames::Lanes)
        return nullptr;
    if (name == "x")
        return std::make_unique<TNodeBound>(name, Op::X);
    if (name == "n")
        return std::make_unique<TNodeBound>(name, Op::N);
    if (name == "y")
        return std::make_unique<TNodeBound>(name, Op::Y);
    return nullptr;
}

std::unique_ptr<TNode> TExpressionProgram::BindSampleReference(const std::string& token) {
    SampleReferenceText parts = SplitSampleReference(token);
    std::unique_ptr<TNode> index = ParseExpression(m_State, parts.index, *this);
    // Numbered after its index is parsed, so a reference nested in that index gets the lower
    // number and its StoreIndex runs before the outer index needs it.
    const int reference = static_cast<int>(m_References.size());
    m_References.push_back({parts.signal, std::move(index)});
    return std::make_unique<TNodeZaq>(token, std::move(parts.signal), reference);
}

// Keeps the depth equal to the number of producers, which must be at least the values popped. The
// new value's producer is the program's size before the append, the index of this instruction.
void TExpressionProgram::Emit(const TProgramInstruction& instruction, int pops, int pushes) {
    m_Producers.resize(m_Producers.size() - static_cast<std::size_t>(pops));
    for (int i = 0; i < pushes; ++i)
        m_Producers.push_back(static_cast<int>(m_Program.size()));
    m_Program.push_back(instruction);
    m_iDepth += pushes - pops;
    m_iMaxDepth = std::max(m_iMaxDepth, m_iDepth);
}

// Call before emitting the user, which takes its operands off the producers. For -(x*2) the mark
// passes from the Minus to the Mul, whose rounding is what matters.
void TExpressionProgram::MarkRounded(std::size_t fromTop) {
    // A negation's result rounds as its operand does.
    int at = m_Producers[m_Producers.size() - 1 - fromTop];
    for (;;) {
        TProgramInstruction& in = m_Program[static_cast<std::size_t>(at)];
        in.rounded = true;
        if (in.op != Op::Minus)
            break;
        at = in.operand;
    }
}

void TExpressionProgram::Compile(const TNode* root) {
    // A post-order walk with an explicit stack; `step` counts the operands
    // already compiled.
    struct Frame {
        const TNode* node;
        int step;
    };
    // As deep as the tree, which a long sum makes as long as the text.
    BudgetVector<Frame> frames{{root, 0}};
    while (!frames.empty()) {
        const TNode& node = *frames.back().node;
        // Counted up in the frame before any push, so the walk resumes this node at its next
        // operand; the push may move the frames, but the node itself lies in the tree.
        const int step = frames.back().step++;
        const TNode* next = nullptr;
        if (!node.IsOperation()) {
            CompileLeaf(node);
        } else if (step == 0 && !node.HasOperands()) {
            // Replaces the whole operation, whose operands are not compiled, and still leaves one
            // value for its user.
            Instruction fail{Op::Fail};
            fail.node = &node;
            Emit(fail, 0, 1);
        } else {
            next = CompileOperation(node, step);
        }
        if (next != nullptr)
            frames.push_back({next, 0});
        else
            frames.pop_back();
    }
}

void TExpressionProgram::CompileLeaf(const TNode& node) {
    Instruction in{Op::Const};
    if (const auto* bound = dynamic_cast<const TNodeBound*>(&node)) {
        in.op = bound->Bound();
    } else if (const auto* ref = dynamic_cast<const TNodeZaq*>(&node)) {
        in.op = Op::Ref;
        in.arg = ref->Reference();
    } else if (const auto* number = dynamic_cast<const TNodeConst*>(&node)) {
        in.value = number->Number();
    } else {
        // Every other value is a variable: sample references were bound by
        // this program.
        TONDRA_ASSERT(dynamic_cast<const TNodeVar*>(&node) != nullptr);
        in.op = Op::Var;
        in.node = &node;
    }
    Emit(in, 0, 1);
}

const TNode* TExpressionProgram::CompileOperation(const TNode& node, int step) {
    const TOperation operation = node.Operation();
    switch (OperandsOf(operation)) {
    case TOperands::LeftThenRight: {
        if (step < 2)
            return step == 0 ? node.m_pLeft : node.m_pRight;
        Op op = Op::Mul;
        if (operation == TOperation::Add)
            op = Op::Add;
        else if (operation == TOperation::Sub)
            op = Op::Sub;
        // The left operand is rounded.
        MarkRounded(1);
        Emit({op}, 2, 1);
        return nullptr;
    }
    case TOperands::RightThenLeft:
        return CompileDivisionOrPower(node, step);
    case TOperands::Right:
        if (step == 0)
            return node.m_pRight;
        CompileUnary(node);
        return nullptr;
    case TOperands::None:
        break;
    }
    TONDRA_ASSERT(false); // values are leaves
    return nullptr;
}

// Step 0 asks for the right operand, step 1 for the left, step 2 emits. For x/(y-1) the program is
// Y, Const, Sub, Guard, X, Div, and the Guard's arg becomes 5, the index the Div is about to take.
const TNode* TExpressionProgram::CompileDivisionOrPower(const TNode& node, int step) {
    const bool div = node.Operation() == TOperation::Div;
    if (step == 0)
        return node.m_pRight;
    if (step == 1) {
        if (div) {
            m_OpenGuards.push_back(m_Program.size());
            Emit({Op::Guard}, 0, 0);
            // Guards nest only through dividends: (1/x)/y has two open at once, while in 1/(2/x)
            // the inner one closes before the outer opens.
            m_iMaxGuards = std::max(m_iMaxGuards, static_cast<int>(m_OpenGuards.size()));
        }
        return node.m_pLeft;
    }
    if (div) {
        // The guard skips to its division when no lane divides.
        m_Program[m_OpenGuards.back()].arg = static_cast<int>(m_Program.size());
        m_OpenGuards.pop_back();
    }
    // The divisor is rounded, and both operands of a power.
    MarkRounded(1);
    if (!div)
        MarkRounded(0);
    Emit({div ? Op::Div : Op::Pow}, 2, 1);
    return nullptr;
}

void TExpressionProgram::CompileUnary(const TNode& node) {
    const TOperation operation = node.Operation();
    // An operation's result was checked already; a leaf's was not.
    const bool ofLeaf = IsLeaf(m_Program[static_cast<std::size_t>(m_Producers.back())].op);
    if (operation == TOperation::Plus) {
        // +right is right, once checked.
        if (ofLeaf) {
            Instruction plus{Op::Plus};
            plus.checks = true;
            Emit(plus, 1, 1);
        }
        return;
    }
    Instruction in{Op::Minus};
    in.checks = ofLeaf;
    if (operation == TOperation::Function) {
        in.function = static_cast<const TNodeFunc&>(node).Function();
        in.op = in.function == TFunction::Rnd ? Op::Rnd : Op::Function;
    }
    if (in.op == Op::Rnd) {
        // Draws are numbered in compiled order, not text order: in rnd(1)/rnd(2) the divisor's
        // rnd(2) takes draw 0.
        in.arg = m_iDraws++;
        // Every open guard is marked, not just the innermost, since skipping an outer dividend
        // skips the divisions within it. An rnd in a divisor comes before that division's guard
        // and does not mark it.
        for (std::size_t guard : m_OpenGuards)
            m_Program[guard].skipsDraws = true;
    }
    // Taken before Emit replaces the operand's producer. The Minus marks nothing itself; its own
    // user decides, and MarkRounded follows this link down.
    if (in.op == Op::Minus)
        in.operand = m_Producers.back();
    else
        MarkRounded(0); // a function's argument
    Emit(in, 1, 1);
}

// Needs the complete program: an operation is marked rounded only when its user is compiled, the
// outermost one just before Result. Starting past the indexes leaves them without chains.
void TExpressionProgram::FindChains() {
    TChainFinder finder(m_Program, m_Chains, m_iMaxChainSteps);
    for (std::size_t i = m_iExpressionStart; i < m_Program.size(); ++i)
        finder.Step(i);
}
