// The program (eval/ExpressionProgram.h) runs on a stack machine whose
// values are lanes, one per sample of a block (one for a statement). A value
// that is the same for every lane (a literal, a variable, an operation on
// such values) is kept once, as a uniform value.
//
// Each operation runs in extended precision (long double) by its rule in
// eval/NodeRules.h; a result is rounded to double, with an overflow check,
// where the evaluation rules say so: the left operand of + - *, the
// divisor, both operands of ^, every function argument, and the final
// value. Lanes hold long doubles, or doubles where that loses nothing: every
// leaf is a double, and a result that its user rounds is rounded as it is
// stored. A result whose rounding overflows is stored as an infinity, and
// its user fails on it where it rounds.
//
// A division evaluates its left operand only for the lanes whose divisor is
// not 0: a guard instruction narrows the lanes to those (the inner lanes
// remember which sample each stands for) and the division merges the result
// back.
//
// A chain of the program (rounded + - * with a uniform operand from a leaf,
// eval/ExpressionProgram.h) runs over a block in one pass
// (eval/RoundedLanes.h); the chain, or the + - * of doubles, that gives the
// final value stores it into the results at once. A chain that meets a
// value that is not finite runs its instructions one by one instead.
//
// Failures: the kernels note a failure without branching and then repeat
// their lanes with the strict rules, which throw. rnd outputs for a block
// are drawn ahead, in the order of the statements of its samples.
#include "eval/ProgramRunner.h"

#include "eval/NodeRules.h"
#include "eval/Random.h"
#include "eval/RoundedLanes.h"
#include "eval/RunState.h"
#include "eval/SampleReference.h"
#include "eval/VariableTable.h"
#include "eval/VectorMath.h"
#include "platform/Assert.h"
#include "platform/Errors.h"
#include "platform/MathRules.h"
#include "signal/Block.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

using Op = TProgramOp;
using Instruction = TProgramInstruction;

} // namespace

// The lanes of one value: `lanes[0]` alone when uniform; doubles or long
// doubles. Borrowed lanes (the samples of y) are not the program's own.
struct TProgramRunner::Slot {
    void* lanes;
    bool uniform;
    bool isDouble;
    bool borrowed = false;
};

// The lanes alive at a point of the program: `count` of them, lane j standing
// for the block's lane map[j] (j itself when map is null).
struct TProgramRunner::Context {
    int count;
    const int* map;
};

// What a guard found: the lanes that evaluate the dividend, and for each
// lane outside the division its place among them (-1: the divisor is 0).
struct TProgramRunner::GuardLevel {
    BudgetVector<int> map;
    BudgetVector<int> place;
    bool anySkipped = false;
};

namespace {

using Slot = TProgramRunner::Slot;

// Calls f with the typed lanes of a value.
template <class F> void Visit(const Slot& slot, F&& f) {
    if (slot.isDouble)
        f(static_cast<const double*>(slot.lanes));
    else
        f(static_cast<const long double*>(slot.lanes));
}

// Stores rule(rounding, j) for the lanes j < m with the flagging rules,
// then, when one failed, repeats the lanes with the strict ones, which
// throw. A result stored as double is checked after its rounding, which is
// cheaper; a rounding that overflows alone flags the lanes for nothing, the
// strict repeat finds no failure, and the value's user fails on it.
template <class T, class Rule> void StoreLanes(int m, T* out, Rule rule) {
    TFlaggingRounding flag;
    for (int j = 0; j < m; ++j)
        out[j] = flag.Check(static_cast<T>(rule(flag, j)));
    if (flag.failed) {
        TStrictRounding strict;
        for (int j = 0; j < m; ++j)
            strict.Check(rule(strict, j));
    }
}

// Lanes from which + - * of doubles run in double arithmetic
// (eval/RoundedLanes.h); fewer take the extended operations, which for
// a statement's one lane cost less than the call.
constexpr int kRoundedLanesFrom = 16;

// Memory for the values and draws of one block, whatever the expression.
constexpr std::size_t kBlockBudget = std::size_t{8} << 20;

} // namespace

inline void* TProgramRunner::Take() {
    void* lanes = m_Free.back();
    m_Free.pop_back();
    return lanes;
}

inline Slot TProgramRunner::Pop() {
    const Slot slot = m_Stack.back();
    m_Stack.pop_back();
    Give(slot);
    return slot;
}

inline void TProgramRunner::Give(const Slot& slot) {
    if (!slot.borrowed)
        m_Free.push_back(slot.lanes);
}

TProgramRunner::TProgramRunner(TRunState& state, const TExpressionProgram& program, int maxLanes)
    : m_State(state), m_Program(program) {
    Allocate(maxLanes);
}

TProgramRunner::~TProgramRunner() = default;

void TProgramRunner::Allocate(int maxLanes) {
    const auto depth = static_cast<std::size_t>(m_Program.MaxDepth());
    const auto guards = static_cast<std::size_t>(m_Program.MaxGuards());
    const auto draws = static_cast<std::size_t>(m_Program.Draws());
    const auto references = static_cast<std::size_t>(m_Program.References());
    const std::size_t perLane = sizeof(long double) * (depth + 1) + sizeof(uint32_t) * draws +
                                sizeof(int64_t) * references + 2 * sizeof(int) * guards;
    m_iLanes = static_cast<int>(
        std::clamp<std::size_t>(kBlockBudget / perLane, 1, static_cast<std::size_t>(maxLanes)));
    const auto lanes = static_cast<std::size_t>(m_iLanes);
    // An operation's result exists beside its operands: one more than the
    // deepest stack.
    m_Storage.resize(lanes * (depth + 1));
    m_Free.reserve(depth + 1);
    for (std::size_t at = 0; at < m_Storage.size(); at += lanes)
        m_Free.push_back(m_Storage.data() + at);
    m_Stack.reserve(depth);
    m_Levels.resize(guards);
    m_Nested.reserve(guards);
    for (GuardLevel& level : m_Levels) {
        level.map.resize(lanes);
        level.place.resize(lanes);
    }
    m_Draws.resize(lanes * draws);
    m_Indexes.assign(references, BudgetVector<int64_t>(lanes));
    m_ChainSteps.resize(m_Program.MaxChainSteps());
}

void TProgramRunner::InsertMissingNames() {
    for (const TNode* variable : m_Missing)
        static_cast<void>(static_cast<const TNodeVar*>(variable)->Read());
    m_Missing.clear();
}

bool TProgramRunner::Run(int64_t base, int count, double* out, bool single, std::size_t from,
                         std::size_t to) {
    if (!single)
        for (std::size_t i = 0; i < static_cast<std::size_t>(count * m_Program.Draws()); ++i)
            m_Draws[i] = NextRandom(m_State.RandomState);
    m_Stack.clear();
    if (m_Free.size() != m_Storage.size() / static_cast<std::size_t>(m_iLanes)) {
        // A run that threw kept some lanes: all are free again.
        m_Free.clear();
        for (std::size_t at = 0; at < m_Storage.size(); at += static_cast<std::size_t>(m_iLanes))
            m_Free.push_back(m_Storage.data() + at);
    }
    BudgetVector<Context>& nested = m_Nested;
    nested.clear();
    Context cx{count, nullptr};
    const auto& program = m_Program.Instructions();
    for (std::size_t pc = from; pc < to; ++pc) {
        const Instruction& in = program[pc];
        if (!single && in.chain >= 0 && cx.count >= kRoundedLanesFrom &&
            m_Program.Chain(in.chain).end < to) {
            const std::size_t next = Chain(cx, pc, base, out);
            if (next != pc) {
                pc = next - 1;
                continue;
            }
        }
        switch (in.op) {
        case Op::Guard:
            nested.push_back(cx);
            Guard(cx, static_cast<int>(nested.size()) - 1);
            if (in.skipsDraws && !single && m_Levels[nested.size() - 1].anySkipped)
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
        case Op::StoreIndex:
            StoreIndex(cx, in);
            break;
        case Op::Result:
            StoreResult(cx, out);
            break;
        case Op::Const:
            PushUniform(in.value);
            break;
        case Op::Var:
            PushUniform(ReadVariable(in, single));
            break;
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
            // The final operation stores into the results when it can.
            if (Binary(cx, in, !single && program[pc + 1].op == Op::Result ? out : nullptr))
                ++pc;
            break;
        case Op::Plus:
        case Op::Minus:
        case Op::Function:
        case Op::Rnd:
            Function(cx, in, single);
            break;
        }
    }
    return true;
}

std::size_t TProgramRunner::Chain(const Context& cx, std::size_t pc, int64_t base, double* out) {
    const auto& program = m_Program.Instructions();
    const TProgramChain& chain = m_Program.Chain(program[pc].chain);
    const TChainStep* steps = chain.steps.data();
    const std::size_t missing = m_Missing.size();
    if (!chain.variables.empty()) {
        std::copy(chain.steps.begin(), chain.steps.end(), m_ChainSteps.begin());
        for (const auto& [step, variable] : chain.variables) {
            Instruction read{Op::Var};
            read.node = variable;
            m_ChainSteps[step].c = ReadVariable(read, false);
        }
        steps = m_ChainSteps.data();
    }
    Leaf(cx, program[chain.leaf], base);
    const Slot leaf = m_Stack.back();
    m_Stack.pop_back();
    // The final value goes to the results at once.
    const bool last = program[chain.end].op == Op::Result;
    auto* lanes = last ? out : static_cast<double*>(Take());
    const bool finite = RoundedChain(steps, static_cast<int>(chain.steps.size()), cx.count,
                                     static_cast<const double*>(leaf.lanes), lanes);
    Give(leaf);
    if (!finite) {
        if (!last)
            m_Free.push_back(lanes);
        m_Missing.resize(missing);
        return pc;
    }
    if (last)
        return chain.end + 1;
    m_Stack.push_back({lanes, false, true});
    return chain.end;
}

void TProgramRunner::StoreIndex(const Context& cx, const Instruction& in) {
    const Slot value = Pop();
    int64_t* lanes = m_Indexes[static_cast<std::size_t>(in.arg)].data();
    const int m = value.uniform ? 1 : cx.count;
    Visit(value, [m, lanes](auto v) {
        TStrictRounding strict;
        for (int j = 0; j < m; ++j)
            lanes[j] = SampleIndex(strict.Round(v[j]));
    });
    if (value.uniform)
        std::fill(lanes + 1, lanes + cx.count, lanes[0]);
}

void TProgramRunner::StoreResult(const Context& cx, double* out) {
    const Slot value = Pop();
    const int m = value.uniform ? 1 : cx.count;
    if (value.isDouble) {
        // Doubles already: a copy, and a check on the bits that vectorises
        // (an infinity is the overflow of their rounding).
        const auto* v = static_cast<const double*>(value.lanes);
        uint64_t notFinite = 0;
        for (int j = 0; j < m; ++j) {
            out[j] = v[j];
            notFinite |= vectorrules::NotFiniteBit(v[j]);
        }
        if (vectorrules::AnyNotFinite(notFinite)) {
            TStrictRounding strict;
            for (int j = 0; j < m; ++j)
                strict.Round(v[j]);
        }
        if (value.uniform)
            std::fill(out + 1, out + cx.count, out[0]);
        return;
    }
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
}

template <class Rule>
void TProgramRunner::Produce(const Instruction& in, int m, bool uniform, Rule rule) {
    void* out = Take();
    if (in.rounded)
        StoreLanes(m, static_cast<double*>(out), rule);
    else
        StoreLanes(m, static_cast<long double*>(out), rule);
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

inline void TProgramRunner::PushUniform(double value) {
    auto* out = static_cast<double*>(Take());
    out[0] = value;
    m_Stack.push_back({out, true, true});
}

inline double TProgramRunner::ReadVariable(const Instruction& in, bool single) {
    const auto* variable = static_cast<const TNodeVar*>(in.node);
    if (single) {
        // One statement's read: an unknown name is inserted, or under
        // strict names fails, before anything after it runs.
        return variable->Read();
    }
    // Read without inserting: the block may still be thrown away.
    const auto found = variable->Table()->find(variable->Name());
    if (found == variable->Table()->end()) {
        m_Missing.push_back(in.node);
        return 0.0;
    }
    return found->second.value;
}

void TProgramRunner::Leaf(const Context& cx, const Instruction& in, int64_t base) {
    const Samples k{base, cx.map};
    if (in.op == Op::Y && cx.map == nullptr) {
        // The samples themselves, not copied.
        m_Stack.push_back(
            {const_cast<double*>(m_Samples.values + base), false, true, /*borrowed=*/true});
        return;
    }
    auto* out = static_cast<double*>(Take());
    switch (in.op) {
    case Op::X:
        if (cx.map == nullptr) {
            AbscissaLanes(m_Samples.start, m_Samples.interval, base, cx.count, out);
            break;
        }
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
        const std::string& signal = m_Program.Signal(in.arg);
        const BudgetVector<int64_t>& indexes = m_Indexes[static_cast<std::size_t>(in.arg)];
        const Block& block = ReferencedBlock(m_State.DataManager, signal);
        const double* data = block.Data();
        const int64_t size = block.GetSize();
        bool outside = false;
        for (int j = 0; j < cx.count; ++j) {
            const int64_t index = indexes[static_cast<std::size_t>(k[j] - base)];
            const bool inside = index >= 0 && index < size;
            outside |= !inside;
            out[j] = inside ? data[index] : 0.0;
        }
        if (outside)
            for (int j = 0; j < cx.count; ++j)
                CheckSampleIndex(block, signal, indexes[static_cast<std::size_t>(k[j] - base)]);
        break;
    }
    case Op::Fail:
        in.node->CheckOperands();
        break;
    case Op::Const:
    case Op::Var:
    case Op::Plus:
    case Op::Minus:
    case Op::Function:
    case Op::Rnd:
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Guard:
    case Op::Div:
    case Op::Pow:
    case Op::StoreIndex:
    case Op::Result:
        TONDRA_ASSERT(false); // not a leaf of the lanes
    }
    m_Stack.push_back({out, false, true});
}

void TProgramRunner::Function(const Context& cx, const Instruction& in, bool single) {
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
    if (in.op == Op::Function) {
        FunctionLanes(in, a, m, uniform);
        Give(a);
        return;
    }
    const std::size_t step = a.uniform ? 0 : 1;
    Visit(a, [&](auto v) {
        // Op::Rnd
        if (single) {
            // One lane, strictly: the draw follows the rounding of the
            // argument, which may fail first.
            TStrictRounding strict;
            const double argument = strict.Round(v[0]);
            const long double value = noderules::Random(argument, NextRandom(m_State.RandomState));
            Produce(in, 1, false, [value](auto&, int) { return value; });
            return;
        }
        // Drawn ahead, so no division skips this node: the lanes are the
        // block's own.
        const uint32_t* draws = m_Draws.data() + in.arg;
        const auto stride = static_cast<std::size_t>(m_Program.Draws());
        Produce(in, m, false, [v, step, draws, stride](auto& r, int j) {
            const auto lane = static_cast<std::size_t>(j);
            return noderules::Random(r.Round(v[lane * step]), draws[lane * stride]);
        });
    });
    Give(a);
}

// Out of line: a statement's one lane never comes here, and its Binary
// stays small.
[[gnu::noinline]] double* TProgramRunner::InDoubles(const Instruction& in, Slot a, Slot b, int m,
                                                    double* result) {
    // Doubles in, double out: the same bits in double arithmetic, unless a
    // value is not finite.
    const TRoundedOp op = in.op == Op::Add   ? TRoundedOp::Add
                          : in.op == Op::Sub ? TRoundedOp::Sub
                                             : TRoundedOp::Mul;
    auto* out = result != nullptr ? result : static_cast<double*>(Take());
    const auto* l = static_cast<const double*>(a.lanes);
    const auto* r = static_cast<const double*>(b.lanes);
    bool done = false;
    if (a.uniform != b.uniform) {
        // One operand the same for every lane: a chain of one step.
        TChainStep step{op == TRoundedOp::Mul ? TChainOp::Mul : TChainOp::Add};
        if (op == TRoundedOp::Sub)
            step.op = a.uniform ? TChainOp::SubFrom : TChainOp::Sub;
        step.c = a.uniform ? l[0] : r[0];
        done = RoundedChain(&step, 1, m, a.uniform ? r : l, out);
    } else {
        done = RoundedLanes(op, m, l, a.uniform ? 0 : 1, r, b.uniform ? 0 : 1, out);
    }
    if (done)
        return out;
    if (result == nullptr)
        m_Free.push_back(out);
    return nullptr;
}

bool TProgramRunner::Binary(const Context& cx, const Instruction& in, double* result) {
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
    if (in.rounded && a.isDouble && b.isDouble && in.op != Op::Pow && m >= kRoundedLanesFrom) {
        if (double* lanes = InDoubles(in, a, b, m, result)) {
            Give(a);
            Give(b);
            if (result != nullptr)
                return true;
            m_Stack.push_back({lanes, uniform, true});
            return false;
        }
    }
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
            case Op::Pow:
                Produce(in, m, uniform, [=](auto& rule, int j) {
                    const auto i = static_cast<std::size_t>(j);
                    return noderules::Power(rule, l[i * ls], r[i * rs]);
                });
                break;
            case Op::Const:
            case Op::Var:
            case Op::X:
            case Op::N:
            case Op::Y:
            case Op::Ref:
            case Op::Fail:
            case Op::Plus:
            case Op::Minus:
            case Op::Function:
            case Op::Rnd:
            case Op::Guard:
            case Op::Div:
            case Op::StoreIndex:
            case Op::Result:
                TONDRA_ASSERT(false); // not an operation of two lanes
            }
        });
    });
    Give(a);
    Give(b);
    return false;
}

void TProgramRunner::FunctionLanes(const Instruction& in, const Slot& argument, int m,
                                   bool uniform) {
    // Arguments are rounded as they are stored: doubles.
    TONDRA_ASSERT(argument.isDouble);
    const auto* v = static_cast<const double*>(argument.lanes);
    auto* out = static_cast<double*>(Take());
    const TFunctionInfo& function = FunctionInfo(in.function);
    // One lane (a statement, a uniform value) by the rule, which costs less
    // than a kernel's call.
    bool finite = false;
    if (m == 1) {
        out[0] = function.rule(v[0]);
        finite = std::isfinite(v[0]) && std::isfinite(out[0]);
    } else {
        finite = function.lanes(v, out, m);
    }
    if (!finite) {
        // The first failing lane throws: an argument that overflowed its
        // rounding, or a result that is not finite.
        TStrictRounding strict;
        for (int j = 0; j < m; ++j)
            strict.Check(noderules::Apply(in.function, strict.Round(v[j])));
    }
    m_Stack.push_back({out, uniform, true});
}

void TProgramRunner::Guard(Context& cx, int level) {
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

void TProgramRunner::Divide(const Context& outer, const Instruction& in, int level) {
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
