#include "eval/BlockProgram.h"

#include "eval/Evaluator.h"
#include "eval/RunState.h"
#include "eval/SampleReference.h"
#include "eval/VariableTable.h"
#include "platform/Assert.h"

#include <algorithm>

namespace {

using Op = TBlockOp;
using Instruction = TBlockInstruction;

// "x", "n" or "y": a leaf that the program fills from the sample's number.
class TNodeBound : public TNodeValue {
public:
    TNodeBound(std::string name, TBlockOp op) : TNodeValue(std::move(name)), m_eOp(op) {}
    TBlockOp Bound() const { return m_eOp; }

private:
    TBlockOp m_eOp;
};

// A sample reference whose index expression is evaluated for each sample.
class TNodeSampleAt : public TNodeValue {
public:
    TNodeSampleAt(std::string text, int reference)
        : TNodeValue(std::move(text)), m_iReference(reference) {}
    int Reference() const { return m_iReference; }

private:
    int m_iReference;
};

bool IsLeaf(Op op) {
    return op == Op::Const || op == Op::Var || op == Op::X || op == Op::N || op == Op::Y ||
           op == Op::Ref;
}

} // namespace

TBlockProgram::TBlockProgram(TRunState& state, const std::string& text) : m_State(state) {
    m_pRoot = ParseExpression(state, text, this);
    // The index expressions first, in the order of the text, as a statement
    // evaluates them while it is parsed; then the expression itself.
    for (std::size_t r = 0; r < m_References.size(); ++r) {
        Compile(m_References[r].index.get());
        MarkRounded(0);
        Emit({Op::StoreIndex, static_cast<int>(r)}, 1, 0);
    }
    Compile(m_pRoot.get());
    MarkRounded(0);
    Emit({Op::Result}, 1, 0);
}

std::unique_ptr<TNode> TBlockProgram::BindVariable(const std::string& name) {
    if (name == "x")
        return std::make_unique<TNodeBound>(name, Op::X);
    if (name == "n")
        return std::make_unique<TNodeBound>(name, Op::N);
    if (name == "y")
        return std::make_unique<TNodeBound>(name, Op::Y);
    return nullptr;
}

std::unique_ptr<TNode> TBlockProgram::BindSampleReference(const std::string& token) {
    SampleReferenceText parts = SplitSampleReference(token);
    std::unique_ptr<TNode> index = ParseExpression(m_State, parts.index, this);
    m_References.push_back({std::move(parts.signal), std::move(index)});
    return std::make_unique<TNodeSampleAt>(token, static_cast<int>(m_References.size() - 1));
}

void TBlockProgram::Emit(const TBlockInstruction& instruction, int pops, int pushes) {
    m_Producers.resize(m_Producers.size() - static_cast<std::size_t>(pops));
    for (int i = 0; i < pushes; ++i)
        m_Producers.push_back(static_cast<int>(m_Program.size()));
    m_Program.push_back(instruction);
    m_iDepth += pushes - pops;
    m_iMaxDepth = std::max(m_iMaxDepth, m_iDepth);
}

void TBlockProgram::MarkRounded(std::size_t fromTop) {
    // A negation's result rounds as its operand does.
    int at = m_Producers[m_Producers.size() - 1 - fromTop];
    for (;;) {
        TBlockInstruction& in = m_Program[static_cast<std::size_t>(at)];
        in.rounded = true;
        if (in.op != Op::Minus)
            break;
        at = in.operand;
    }
}

// Long: one case per node kind.
// NOLINTNEXTLINE(readability-function-size,readability-function-cognitive-complexity)
void TBlockProgram::Compile(TNode* root) {
    // The walk of TNode::Value with an explicit stack; `step` counts the
    // operands already compiled.
    struct Frame {
        TNode* node;
        int step;
    };
    std::vector<Frame> frames{{root, 0}};
    // The guards of the divisions being compiled, innermost last.
    std::vector<std::size_t> guards;
    auto operand = [&frames](TNode* child) { frames.push_back({child, 0}); };
    while (!frames.empty()) {
        TNode* node = frames.back().node;
        const int step = frames.back().step++;
        if (!node->IsOperation()) {
            Instruction in{Op::Const};
            if (const auto* bound = dynamic_cast<const TNodeBound*>(node)) {
                in.op = bound->Bound();
            } else if (const auto* ref = dynamic_cast<const TNodeSampleAt*>(node)) {
                in.op = Op::Ref;
                in.arg = ref->Reference();
            } else if (const auto* number = dynamic_cast<const TNodeConst*>(node)) {
                in.value = number->Number();
            } else {
                // Every other value is a variable: sample references were
                // bound by this program.
                TONDRA_ASSERT(dynamic_cast<const TNodeVar*>(node) != nullptr);
                in.op = Op::Var;
                in.node = node;
            }
            Emit(in, 0, 1);
            frames.pop_back();
            continue;
        }
        if (step == 0 && !node->HasOperands()) {
            Instruction fail{Op::Fail};
            fail.node = node;
            Emit(fail, 0, 1);
            frames.pop_back();
            continue;
        }
        const TOperation operation = node->Operation();
        const bool binary = operation == TOperation::Add || operation == TOperation::Sub ||
                            operation == TOperation::Mul;
        const bool div = operation == TOperation::Div;
        const bool pow = operation == TOperation::Pow;
        if (binary) {
            if (step < 2) {
                operand(step == 0 ? node->m_pLeft : node->m_pRight);
                continue;
            }
            Op op = Op::Mul;
            if (operation == TOperation::Add)
                op = Op::Add;
            else if (operation == TOperation::Sub)
                op = Op::Sub;
            MarkRounded(1);
            Emit({op}, 2, 1);
        } else if (div || pow) {
            if (step == 0) {
                operand(node->m_pRight);
                continue;
            }
            if (step == 1) {
                if (div) {
                    guards.push_back(m_Program.size());
                    Emit({Op::Guard}, 0, 0);
                    m_iMaxGuards = std::max(m_iMaxGuards, static_cast<int>(guards.size()));
                }
                operand(node->m_pLeft);
                continue;
            }
            if (div) {
                // The guard skips to its division when no lane divides.
                m_Program[guards.back()].arg = static_cast<int>(m_Program.size());
                guards.pop_back();
            }
            // The divisor is rounded, and both operands of a power.
            MarkRounded(1);
            if (pow)
                MarkRounded(0);
            Emit({div ? Op::Div : Op::Pow}, 2, 1);
        } else {
            // A function or a unary operator: its right operand only.
            if (step == 0) {
                operand(node->m_pRight);
                continue;
            }
            // An operation's result was checked already; a leaf's was not.
            const bool ofLeaf = IsLeaf(m_Program[static_cast<std::size_t>(m_Producers.back())].op);
            if (operation == TOperation::Plus) {
                // +right is right, once checked.
                if (ofLeaf) {
                    Instruction plus{Op::Plus};
                    plus.checks = true;
                    Emit(plus, 1, 1);
                }
                frames.pop_back();
                continue;
            }
            Instruction in{Op::Minus};
            in.checks = ofLeaf;
            if (operation == TOperation::Rnd) {
                in.op = Op::Rnd;
                in.arg = m_iDraws++;
                for (std::size_t guard : guards)
                    m_Program[guard].skipsDraws = true;
            } else if (operation != TOperation::Minus) {
                in.op = Op::Function;
                in.function = operation;
            }
            if (in.op == Op::Minus)
                in.operand = m_Producers.back();
            else
                MarkRounded(0); // a function's argument
            Emit(in, 1, 1);
        }
        frames.pop_back();
    }
}
