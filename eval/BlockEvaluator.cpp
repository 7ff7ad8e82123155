// The tree is compiled into a program for a stack machine whose values are
// lanes, one per sample of a block: the instructions follow the tree walk of
// TNode::Value (post-order, a division and a power visiting the right operand
// first). A value that is the same for every lane (a literal, a variable, an
// operation on such values) is kept once, as a uniform value.
//
// Lanes hold long doubles, or doubles where that loses nothing: every leaf
// is a double, and a result that its user rounds to double first (the left
// operand of + - *, a divisor, the operands of ^, a function's argument, the
// final value) is rounded as it is stored. A result whose rounding
// overflows is stored as an infinity, and its user fails on it where it
// rounds, as the tree walk does.
//
// A division evaluates its left operand only for the lanes whose divisor is
// not 0: a guard instruction narrows the lanes to those (the inner lanes
// remember which sample each stands for) and the division merges the result
// back.
//
// Failures: the kernels note a failure without branching and then repeat
// their lanes with the strict rules, which throw. The first failure found in
// a block need not be the first in sample order, so a failed block is thrown
// away (the random state restored, no variable inserted) and evaluated again
// one sample at a time, where the first throw is exactly the one that the
// statements would give. rnd outputs for a block are drawn ahead, in the
// order of the statements; when a division skips an rnd node below it for
// some sample, the count of draws per sample varies and the block runs
// again one sample at a time, drawing as it goes.
#include "eval/BlockEvaluator.h"

#include "eval/Evaluator.h"
#include "eval/NodeReader.h"
#include "eval/NodeRules.h"
#include "eval/Random.h"
#include "eval/RunState.h"
#include "eval/SampleReference.h"
#include "eval/VariableTable.h"
#include "platform/Assert.h"
#include "platform/Errors.h"
#include "platform/MathRules.h"
#include "platform/RunControl.h"
#include "signal/Block.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

enum class Op : unsigned char {
    Const,
    Var,
    X,
    N,
    Y,
    Ref,
    Fail,
    Plus,
    Minus,
    Sin,
    Cos,
    Sqrt,
    Exp,
    Sign,
    Rnd,
    Abs,
    Add,
    Sub,
    Mul,
    Guard,
    Div,
    Pow,
    StoreIndex,
    Result,
};

struct Instruction {
    Op op;
    int arg = 0;           // Ref, StoreIndex: the reference; Rnd: the draw; Guard: its Div
    double value = 0;      // Const
    TNode* node = nullptr; // Var, Fail
    bool rounded = false;  // an operation whose user rounds its result
    int operand = -1;      // Minus: the instruction of its operand
    // Plus, Minus: the operand is a leaf, which may hold an infinity or not
    // a number; the result is checked as the tree walk checks it.
    bool checks = false;
    bool skipsDraws = false; // Guard: an rnd node lies in the dividend
};

bool IsLeaf(Op op) {
    return op == Op::Const || op == Op::Var || op == Op::X || op == Op::N || op == Op::Y ||
           op == Op::Ref;
}

// "x", "n" or "y": a leaf that the program fills from the sample's number.
class TNodeBound : public TNodeValue {
public:
    TNodeBound(std::string name, Op op) : TNodeValue(std::move(name)), m_eOp(op) {}
    Op Bound() const { return m_eOp; }

private:
    Op m_eOp;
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

// The lanes of one value: `lanes[0]` alone when uniform; doubles or long
// doubles. Borrowed lanes (the samples of y) are not the program's own.
struct Slot {
    void* lanes;
    bool uniform;
    bool isDouble;
    bool borrowed = false;
};

// Calls f with the typed lanes of a value.
template <class F> void Visit(const Slot& slot, F&& f) {
    if (slot.isDouble)
        f(static_cast<const double*>(slot.lanes));
    else
        f(static_cast<const long double*>(slot.lanes));
}

// Stores rule(rounding, j) for the lanes j < m with the flagging rules,
// then, when one failed, repeats the lanes with the strict ones, which
// throw.
template <class T, class Rule> void Lanes(int m, T* out, Rule rule) {
    TFlaggingRounding flag;
    for (int j = 0; j < m; ++j)
        out[j] = static_cast<T>(flag.Check(rule(flag, j)));
    if (flag.failed) {
        TStrictRounding strict;
        for (int j = 0; j < m; ++j)
            strict.Check(rule(strict, j));
    }
}

// The lanes alive at a point of the program: `count` of them, lane j standing
// for the block's lane map[j] (j itself when map is null).
struct Context {
    int count;
    const int* map;
};

// What a guard found: the lanes that evaluate the dividend, and for each
// lane outside the division its place among them (-1: the divisor is 0).
struct GuardLevel {
    std::vector<int> map;
    std::vector<int> place;
    bool anySkipped = false;
};

constexpr int kMaxLanes = 512;
// Memory for the values and draws of one block, whatever the expression.
constexpr std::size_t kBlockBudget = std::size_t{8} << 20;
constexpr int kPollSamples = 4096;

} // namespace

class TBlockEvaluator::TProgram : public INameBinder {
public:
    TProgram(TRunState& state, const std::string& text);

    std::unique_ptr<TNode> BindVariable(const std::string& name) override;
    std::unique_ptr<TNode> BindSampleReference(const std::string& token) override;

    void Evaluate(const TBoundSamples& samples, int first, int count, double* out,
                  TRunControl* control);

private:
    struct Reference {
        std::string signal;
        std::unique_ptr<TNode> index;
        std::vector<int64_t> lanes;
    };

    void Compile(TNode* root);
    // Appends an instruction that takes `pops` values and leaves `pushes`.
    void Emit(const Instruction& instruction, int pops, int pushes);
    // The value on top of the compiled stack is rounded by its user.
    void MarkRounded(std::size_t fromTop);
    void Allocate();
    void RunSingly(int64_t base, int count, double* out);
    // False when the draws taken ahead do not fit (a division skipped an
    // rnd node for some sample).
    bool RunBlock(int64_t base, int count, double* out, bool drawEach);
    void InsertMissingVariables();

    // Kernels on the value stack; `cx` gives the lanes.
    void Push(const Context& cx, const Instruction& in, int64_t base, bool drawEach);
    void Leaf(const Context& cx, const Instruction& in, int64_t base);
    void Function(const Context& cx, const Instruction& in, bool drawEach);
    void Binary(const Context& cx, const Instruction& in);
    void Guard(Context& cx, int level);
    void Divide(const Context& outer, const Instruction& in, int level);

    // Lanes for a new value, and giving them back.
    void* Take();
    void Give(const Slot& slot) {
        if (!slot.borrowed)
            m_Free.push_back(slot.lanes);
    }
    Slot Pop();
    // The result of `in` with m lanes: stored rounded when its user rounds.
    template <class Rule> void Produce(const Instruction& in, int m, bool uniform, Rule rule);

    TRunState& m_State;
    std::vector<Reference> m_References;
    std::unique_ptr<TNode> m_pRoot;
    std::vector<Instruction> m_Program;
    int m_iDepth = 0;
    int m_iMaxDepth = 0;
    int m_iMaxGuards = 0;
    int m_iDraws = 0;
    int m_iLanes = 1;

    TBoundSamples m_Samples;
    std::vector<long double> m_Storage; // the lanes of every value
    std::vector<void*> m_Free;
    std::vector<int> m_Producers; // while compiling: the instruction of each value
    std::vector<Slot> m_Stack;
    std::vector<GuardLevel> m_Levels;
    std::vector<Context> m_Nested; // the contexts around the current one
    std::vector<uint32_t> m_Draws;
    std::vector<TNode*> m_Missing;
};

TBlockEvaluator::TProgram::TProgram(TRunState& state, const std::string& text) : m_State(state) {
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
    Allocate();
}

std::unique_ptr<TNode> TBlockEvaluator::TProgram::BindVariable(const std::string& name) {
    if (name == "x")
        return std::make_unique<TNodeBound>(name, Op::X);
    if (name == "n")
        return std::make_unique<TNodeBound>(name, Op::N);
    if (name == "y")
        return std::make_unique<TNodeBound>(name, Op::Y);
    return nullptr;
}

std::unique_ptr<TNode> TBlockEvaluator::TProgram::BindSampleReference(const std::string& token) {
    SampleReferenceText parts = SplitSampleReference(token);
    std::unique_ptr<TNode> index = ParseExpression(m_State, parts.index, this);
    m_References.push_back({std::move(parts.signal), std::move(index), {}});
    return std::make_unique<TNodeSampleAt>(token, static_cast<int>(m_References.size() - 1));
}

void TBlockEvaluator::TProgram::Emit(const Instruction& instruction, int pops, int pushes) {
    m_Producers.resize(m_Producers.size() - static_cast<std::size_t>(pops));
    for (int i = 0; i < pushes; ++i)
        m_Producers.push_back(static_cast<int>(m_Program.size()));
    m_Program.push_back(instruction);
    m_iDepth += pushes - pops;
    m_iMaxDepth = std::max(m_iMaxDepth, m_iDepth);
}

void TBlockEvaluator::TProgram::MarkRounded(std::size_t fromTop) {
    // A negation's result rounds as its operand does.
    int at = m_Producers[m_Producers.size() - 1 - fromTop];
    for (;;) {
        Instruction& in = m_Program[static_cast<std::size_t>(at)];
        in.rounded = true;
        if (in.op != Op::Minus)
            break;
        at = in.operand;
    }
}

void TBlockEvaluator::TProgram::Compile(TNode* root) {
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
        const bool binary = dynamic_cast<const TNodeAdd*>(node) != nullptr ||
                            dynamic_cast<const TNodeSub*>(node) != nullptr ||
                            dynamic_cast<const TNodeMul*>(node) != nullptr;
        const bool div = dynamic_cast<const TNodeDiv*>(node) != nullptr;
        const bool pow = dynamic_cast<const TNodePow*>(node) != nullptr;
        if (binary) {
            if (step < 2) {
                operand(step == 0 ? node->m_pLeft : node->m_pRight);
                continue;
            }
            Op op = Op::Mul;
            if (dynamic_cast<const TNodeAdd*>(node) != nullptr)
                op = Op::Add;
            else if (dynamic_cast<const TNodeSub*>(node) != nullptr)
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
            if (dynamic_cast<const TNodePlus*>(node) != nullptr) {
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
            if (dynamic_cast<const TNodeSin*>(node) != nullptr)
                in.op = Op::Sin;
            else if (dynamic_cast<const TNodeCos*>(node) != nullptr)
                in.op = Op::Cos;
            else if (dynamic_cast<const TNodeSqrt*>(node) != nullptr)
                in.op = Op::Sqrt;
            else if (dynamic_cast<const TNodeExp*>(node) != nullptr)
                in.op = Op::Exp;
            else if (dynamic_cast<const TNodeSign*>(node) != nullptr)
                in.op = Op::Sign;
            else if (dynamic_cast<const TNodeAbs*>(node) != nullptr)
                in.op = Op::Abs;
            else if (dynamic_cast<const TNodeRnd*>(node) != nullptr) {
                in.op = Op::Rnd;
                in.arg = m_iDraws++;
                for (std::size_t guard : guards)
                    m_Program[guard].skipsDraws = true;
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

void TBlockEvaluator::TProgram::Allocate() {
    const std::size_t perLane = sizeof(long double) * static_cast<std::size_t>(m_iMaxDepth + 1) +
                                sizeof(uint32_t) * static_cast<std::size_t>(m_iDraws) +
                                sizeof(int64_t) * m_References.size() +
                                2 * sizeof(int) * static_cast<std::size_t>(m_iMaxGuards);
    m_iLanes = static_cast<int>(std::clamp<std::size_t>(kBlockBudget / perLane, 1, kMaxLanes));
    const auto lanes = static_cast<std::size_t>(m_iLanes);
    // An operation's result exists beside its operands: one more than the
    // deepest stack.
    m_Storage.resize(lanes * static_cast<std::size_t>(m_iMaxDepth + 1));
    m_Free.reserve(static_cast<std::size_t>(m_iMaxDepth + 1));
    m_Stack.reserve(static_cast<std::size_t>(m_iMaxDepth));
    m_Levels.resize(static_cast<std::size_t>(m_iMaxGuards));
    m_Nested.reserve(static_cast<std::size_t>(m_iMaxGuards));
    for (GuardLevel& level : m_Levels) {
        level.map.resize(lanes);
        level.place.resize(lanes);
    }
    m_Draws.resize(lanes * static_cast<std::size_t>(m_iDraws));
    for (Reference& ref : m_References)
        ref.lanes.resize(lanes);
}

void TBlockEvaluator::TProgram::Evaluate(const TBoundSamples& samples, int first, int count,
                                         double* out, TRunControl* control) {
    m_Samples = samples;
    int sincePoll = 0;
    for (int done = 0; done < count;) {
        const int n = std::min(m_iLanes, count - done);
        const int64_t base = static_cast<int64_t>(first) + done;
        if (n == 1) {
            RunSingly(base, 1, out + done);
        } else {
            const uint64_t state = m_State.RandomState;
            bool again = false;
            try {
                again = !RunBlock(base, n, out + done, false);
            } catch (const MessageError&) {
                again = true;
            } catch (const PlatformError&) {
                again = true;
            }
            if (!again) {
                InsertMissingVariables();
            } else {
                // Some sample of the block fails (find the first one), or
                // the draws per sample vary.
                m_State.RandomState = state;
                m_Missing.clear();
                RunSingly(base, n, out + done);
            }
        }
        done += n;
        sincePoll += n;
        if (sincePoll >= kPollSamples) {
            sincePoll = 0;
            PollRun(control, done, count);
        }
    }
}

void TBlockEvaluator::TProgram::RunSingly(int64_t base, int count, double* out) {
    for (int i = 0; i < count; ++i) {
        try {
            RunBlock(base + i, 1, out + i, true);
        } catch (...) {
            // The statement of this sample read these before it failed.
            InsertMissingVariables();
            throw;
        }
        InsertMissingVariables();
    }
}

void TBlockEvaluator::TProgram::InsertMissingVariables() {
    for (TNode* variable : m_Missing)
        variable->Value(m_State.Stacks);
    m_Missing.clear();
}

bool TBlockEvaluator::TProgram::RunBlock(int64_t base, int count, double* out, bool drawEach) {
    if (!drawEach)
        for (std::size_t i = 0; i < static_cast<std::size_t>(count * m_iDraws); ++i)
            m_Draws[i] = NextRandom(m_State.RandomState);
    m_Stack.clear();
    m_Free.clear();
    for (std::size_t at = 0; at < m_Storage.size(); at += static_cast<std::size_t>(m_iLanes))
        m_Free.push_back(m_Storage.data() + at);
    std::vector<Context>& nested = m_Nested;
    nested.clear();
    Context cx{count, nullptr};
    for (std::size_t pc = 0; pc < m_Program.size(); ++pc) {
        const Instruction& in = m_Program[pc];
        switch (in.op) {
        case Op::Guard:
            nested.push_back(cx);
            Guard(cx, static_cast<int>(nested.size()) - 1);
            if (in.skipsDraws && !drawEach && m_Levels[nested.size() - 1].anySkipped)
                return false;
            if (cx.count == 0) {
                // No lane evaluates the dividend: its place holds a dummy.
                auto* dummy = static_cast<double*>(Take());
                dummy[0] = 0.0;
                m_Stack.push_back({dummy, true, true});
                pc = static_cast<std::size_t>(in.arg) - 1;
            }
            break;
        case Op::Div:
            cx = nested.back();
            nested.pop_back();
            Divide(cx, in, static_cast<int>(nested.size()));
            break;
        case Op::StoreIndex: {
            const Slot value = Pop();
            int64_t* lanes = m_References[static_cast<std::size_t>(in.arg)].lanes.data();
            const int m = value.uniform ? 1 : cx.count;
            Visit(value, [m, lanes](auto v) {
                TStrictRounding strict;
                for (int j = 0; j < m; ++j)
                    lanes[j] = SampleIndex(strict.Round(v[j]));
            });
            if (value.uniform)
                std::fill(lanes + 1, lanes + cx.count, lanes[0]);
            break;
        }
        case Op::Result: {
            const Slot value = Pop();
            const int m = value.uniform ? 1 : cx.count;
            Visit(value, [m, out](auto v) {
                TFlaggingRounding flag;
                for (int j = 0; j < m; ++j)
                    out[j] = flag.Round(v[j]);
                if (flag.failed) {
                    TStrictRounding strict;
                    for (int j = 0; j < m; ++j)
                        strict.Round(v[j]);
                }
            });
            if (value.uniform)
                std::fill(out + 1, out + cx.count, out[0]);
            break;
        }
        default:
            Push(cx, in, base, drawEach);
            break;
        }
    }
    return true;
}

void TBlockEvaluator::TProgram::Push(const Context& cx, const Instruction& in, int64_t base,
                                     bool drawEach) {
    switch (in.op) {
    case Op::Const:
    case Op::Var:
    case Op::X:
    case Op::N:
    case Op::Y:
    case Op::Ref:
    case Op::Fail:
        Leaf(cx, in, base);
        break;
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Pow:
        Binary(cx, in);
        break;
    default:
        Function(cx, in, drawEach);
        break;
    }
}

void* TBlockEvaluator::TProgram::Take() {
    void* lanes = m_Free.back();
    m_Free.pop_back();
    return lanes;
}

Slot TBlockEvaluator::TProgram::Pop() {
    const Slot slot = m_Stack.back();
    m_Stack.pop_back();
    Give(slot);
    return slot;
}

template <class Rule>
void TBlockEvaluator::TProgram::Produce(const Instruction& in, int m, bool uniform, Rule rule) {
    void* out = Take();
    if (in.rounded)
        Lanes(m, static_cast<double*>(out), rule);
    else
        Lanes(m, static_cast<long double*>(out), rule);
    m_Stack.push_back({out, uniform, in.rounded});
}

namespace {

// The sample number of each lane of a context.
struct Samples {
    int64_t base;
    const int* map;
    int64_t operator[](int j) const { return base + (map != nullptr ? map[j] : j); }
};

} // namespace

void TBlockEvaluator::TProgram::Leaf(const Context& cx, const Instruction& in, int64_t base) {
    const Samples k{base, cx.map};
    if (in.op == Op::Y && cx.map == nullptr) {
        // The samples themselves, not copied.
        m_Stack.push_back(
            {const_cast<double*>(m_Samples.values + base), false, true, /*borrowed=*/true});
        return;
    }
    auto* out = static_cast<double*>(Take());
    bool uniform = false;
    switch (in.op) {
    case Op::Const:
        out[0] = in.value;
        uniform = true;
        break;
    case Op::Var: {
        // Read without inserting: the block may still be thrown away.
        const auto* variable = static_cast<const TNodeVar*>(in.node);
        const auto found = variable->Table()->find(variable->Name());
        if (found == variable->Table()->end()) {
            m_Missing.push_back(in.node);
            out[0] = 0.0;
        } else {
            out[0] = found->second.value;
        }
        uniform = true;
        break;
    }
    case Op::X:
        for (int j = 0; j < cx.count; ++j)
            out[j] = m_Samples.start + static_cast<double>(k[j]) * m_Samples.interval;
        break;
    case Op::N:
        for (int j = 0; j < cx.count; ++j)
            out[j] = static_cast<double>(k[j]);
        break;
    case Op::Y:
        for (int j = 0; j < cx.count; ++j)
            out[j] = m_Samples.values[k[j]];
        break;
    case Op::Ref: {
        const Reference& ref = m_References[static_cast<std::size_t>(in.arg)];
        const Block& block = ReferencedBlock(m_State.DataManager, ref.signal);
        const double* data = block.Data();
        const int64_t size = block.GetSize();
        bool outside = false;
        for (int j = 0; j < cx.count; ++j) {
            const int64_t index = ref.lanes[static_cast<std::size_t>(k[j] - base)];
            const bool inside = index >= 0 && index < size;
            outside |= !inside;
            out[j] = inside ? data[index] : 0.0;
        }
        if (outside)
            for (int j = 0; j < cx.count; ++j)
                CheckSampleIndex(block, ref.signal,
                                 ref.lanes[static_cast<std::size_t>(k[j] - base)]);
        break;
    }
    default: // Op::Fail
        in.node->CheckOperands();
        break;
    }
    m_Stack.push_back({out, uniform, true});
}

void TBlockEvaluator::TProgram::Function(const Context& cx, const Instruction& in, bool drawEach) {
    const Slot a = m_Stack.back();
    m_Stack.pop_back();
    const bool uniform = a.uniform && in.op != Op::Rnd;
    const int m = uniform ? 1 : cx.count;
    if (in.op == Op::Plus || in.op == Op::Minus) {
        // Exact in either width, so the lanes keep theirs.
        if (in.checks)
            Visit(a, [m](auto v) {
                TFlaggingRounding flag;
                for (int j = 0; j < m; ++j)
                    flag.Check(static_cast<long double>(v[j]));
                if (flag.failed)
                    for (int j = 0; j < m; ++j)
                        Checked(v[j]);
            });
        if (in.op == Op::Plus) {
            m_Stack.push_back(a);
            return;
        }
        void* out = Take();
        Visit(a, [m, out](auto v) {
            using T = std::remove_const_t<std::remove_pointer_t<decltype(v)>>;
            for (int j = 0; j < m; ++j)
                static_cast<T*>(out)[j] = -v[j];
        });
        Give(a);
        m_Stack.push_back({out, uniform, a.isDouble});
        return;
    }
    const std::size_t step = a.uniform ? 0 : 1;
    Visit(a, [&](auto v) {
        switch (in.op) {
        case Op::Sin:
            Produce(in, m, uniform, [v](auto& r, int j) { return SafeSin(r.Round(v[j])); });
            break;
        case Op::Cos:
            Produce(in, m, uniform, [v](auto& r, int j) { return SafeCos(r.Round(v[j])); });
            break;
        case Op::Sqrt:
            Produce(in, m, uniform, [v](auto& r, int j) { return SafeSqrt(r.Round(v[j])); });
            break;
        case Op::Exp:
            Produce(in, m, uniform, [v](auto& r, int j) { return SafeExp(r.Round(v[j])); });
            break;
        case Op::Sign:
            Produce(in, m, uniform, [v](auto& r, int j) { return noderules::Sign(r.Round(v[j])); });
            break;
        case Op::Abs:
            Produce(in, m, uniform, [v](auto& r, int j) { return std::fabs(r.Round(v[j])); });
            break;
        default: { // Op::Rnd
            if (drawEach) {
                // One lane, strictly: the draw follows the rounding of the
                // argument, which may fail first.
                TStrictRounding strict;
                const double argument = strict.Round(v[0]);
                const long double value =
                    noderules::Random(argument, NextRandom(m_State.RandomState));
                Produce(in, 1, false, [value](auto&, int) { return value; });
                break;
            }
            // Drawn ahead, so no division skips this node: the lanes are the
            // block's own.
            const uint32_t* draws = m_Draws.data() + in.arg;
            const auto stride = static_cast<std::size_t>(m_iDraws);
            Produce(in, m, false, [v, step, draws, stride](auto& r, int j) {
                const auto lane = static_cast<std::size_t>(j);
                return noderules::Random(r.Round(v[lane * step]), draws[lane * stride]);
            });
            break;
        }
        }
    });
    Give(a);
}

void TBlockEvaluator::TProgram::Binary(const Context& cx, const Instruction& in) {
    // The operand evaluated second is on top: the right one, or the left
    // one of a power.
    Slot a = m_Stack.back();
    m_Stack.pop_back();
    Slot b = m_Stack.back();
    m_Stack.pop_back();
    if (in.op != Op::Pow)
        std::swap(a, b);
    const bool uniform = a.uniform && b.uniform;
    const int m = uniform ? 1 : cx.count;
    const std::size_t ls = a.uniform ? 0 : 1;
    const std::size_t rs = b.uniform ? 0 : 1;
    Visit(a, [&](auto l) {
        Visit(b, [&](auto r) {
            switch (in.op) {
            case Op::Add:
                Produce(in, m, uniform, [=](auto& rule, int j) {
                    const auto i = static_cast<std::size_t>(j);
                    return noderules::Add(rule, l[i * ls], r[i * rs]);
                });
                break;
            case Op::Sub:
                Produce(in, m, uniform, [=](auto& rule, int j) {
                    const auto i = static_cast<std::size_t>(j);
                    return noderules::Subtract(rule, l[i * ls], r[i * rs]);
                });
                break;
            case Op::Mul:
                Produce(in, m, uniform, [=](auto& rule, int j) {
                    const auto i = static_cast<std::size_t>(j);
                    return noderules::Multiply(rule, l[i * ls], r[i * rs]);
                });
                break;
            default: // Op::Pow
                Produce(in, m, uniform, [=](auto& rule, int j) {
                    const auto i = static_cast<std::size_t>(j);
                    return noderules::Power(rule, l[i * ls], r[i * rs]);
                });
                break;
            }
        });
    });
    Give(a);
    Give(b);
}

void TBlockEvaluator::TProgram::Guard(Context& cx, int level) {
    // The divisor is on top; the dividend is evaluated for the lanes whose
    // divisor is not 0.
    const Slot divisor = m_Stack.back();
    GuardLevel& g = m_Levels[static_cast<std::size_t>(level)];
    const int m = divisor.uniform ? 1 : cx.count;
    int* place = g.place.data();
    Visit(divisor, [m, place](auto v) {
        TFlaggingRounding flag;
        for (int j = 0; j < m; ++j)
            place[j] = noderules::DividesByZero(flag, v[j]) ? -1 : 0;
        if (flag.failed) {
            TStrictRounding strict;
            for (int j = 0; j < m; ++j)
                noderules::DividesByZero(strict, v[j]);
        }
    });
    if (divisor.uniform)
        std::fill(place + 1, place + cx.count, place[0]);
    int live = 0;
    for (int j = 0; j < cx.count; ++j) {
        if (place[j] < 0)
            continue;
        place[j] = live;
        g.map[static_cast<std::size_t>(live++)] = cx.map != nullptr ? cx.map[j] : j;
    }
    g.anySkipped = live < cx.count;
    // With no lane skipped the lanes stay as they are.
    if (g.anySkipped)
        cx = {live, g.map.data()};
}

void TBlockEvaluator::TProgram::Divide(const Context& outer, const Instruction& in, int level) {
    const Slot dividend = m_Stack.back();
    m_Stack.pop_back();
    const Slot divisor = m_Stack.back();
    m_Stack.pop_back();
    const GuardLevel& g = m_Levels[static_cast<std::size_t>(level)];
    const bool uniform = !g.anySkipped && dividend.uniform && divisor.uniform;
    const int m = uniform ? 1 : outer.count;
    const std::size_t ls = dividend.uniform ? 0 : 1;
    const std::size_t rs = divisor.uniform ? 0 : 1;
    const int* place = g.place.data();
    Visit(dividend, [&](auto l) {
        Visit(divisor, [&](auto r) {
            Produce(in, m, uniform, [=](auto& rule, int j) {
                const auto i = static_cast<std::size_t>(j);
                if (place[i] < 0)
                    return noderules::kDivisionByZero;
                return noderules::Divide(rule, l[static_cast<std::size_t>(place[i]) * ls],
                                         r[i * rs]);
            });
        });
    });
    Give(dividend);
    Give(divisor);
}

TBlockEvaluator::TBlockEvaluator(TRunState& state, const std::string& text)
    : m_pProgram(std::make_unique<TProgram>(state, text)) {}

TBlockEvaluator::~TBlockEvaluator() = default;

void TBlockEvaluator::Evaluate(const TBoundSamples& samples, int first, int count, double* out,
                               TRunControl* control) {
    m_pProgram->Evaluate(samples, first, count, out, control);
}
