// The program (eval/BlockProgram.h) runs on a stack machine whose values are
// lanes, one per sample of a block. A value that is the same for every lane
// (a literal, a variable, an operation on such values) is kept once, as a
// uniform value.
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

#include "eval/BlockProgram.h"
#include "eval/Evaluator.h"
#include "eval/NodeRules.h"
#include "eval/Random.h"
#include "eval/RunState.h"
#include "eval/SampleReference.h"
#include "eval/VariableTable.h"
#include "platform/Errors.h"
#include "platform/MathRules.h"
#include "platform/RunControl.h"
#include "platform/ThreadPool.h"
#include "signal/Block.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using Op = TBlockOp;
using Instruction = TBlockInstruction;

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
// throw. A result stored as double is checked after its rounding, which is
// cheaper; a rounding that overflows alone flags the lanes for nothing, the
// strict repeat finds no failure, and the value's user fails on it.
template <class T, class Rule> void Lanes(int m, T* out, Rule rule) {
    TFlaggingRounding flag;
    for (int j = 0; j < m; ++j)
        out[j] = flag.Check(static_cast<T>(rule(flag, j)));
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
// Blocks per thread below which the pool is not used.
constexpr int64_t kPoolBlocks = 8;

} // namespace

// Runs a program over blocks of lanes.
class TBlockEvaluator::TRunner {
public:
    TRunner(TRunState& state, const std::string& text);

    void Evaluate(const TBoundSamples& samples, int first, int count, double* out,
                  TRunControl* control);

    // The blocks on the pool, one runner per slot (`runners[0]` is this
    // one): an expression without rnd gives each sample the bits of one
    // thread, whatever thread runs its block.
    static void EvaluateOnPool(std::vector<std::unique_ptr<TRunner>>& runners,
                               const TBoundSamples& samples, int first, int count, double* out,
                               TRunControl* control);
    int LanesPerBlock() const { return m_iLanes; }
    int Draws() const { return m_Program.Draws(); }

private:
    // Runs the blocks [begin, end) of the run from `first` on this runner;
    // stops at the first that fails (a statement or platform error, or
    // under strict names an unknown name) and lowers `failed` to it. The
    // names a block read but the table lacks are kept with their block.
    void RunBlocksOnce(int first, int count, double* out, int64_t begin, int64_t end,
                       std::atomic<int64_t>& failed);
    void Allocate();
    void RunSingly(int64_t base, int count, double* out);
    // False when the draws taken ahead do not fit (a division skipped an
    // rnd node for some sample).
    bool RunBlock(int64_t base, int count, double* out, bool drawEach);
    void InsertMissingVariables();

    // Kernels on the value stack; `cx` gives the lanes.
    void Push(const Context& cx, const Instruction& in, int64_t base, bool drawEach);
    void Leaf(const Context& cx, const Instruction& in, int64_t base, bool single);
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
    TBlockProgram m_Program;
    int m_iLanes = 1;

    TBoundSamples m_Samples;
    std::vector<long double> m_Storage; // the lanes of every value
    std::vector<void*> m_Free;
    std::vector<Slot> m_Stack;
    std::vector<GuardLevel> m_Levels;
    std::vector<Context> m_Nested; // the contexts around the current one
    std::vector<uint32_t> m_Draws;
    std::vector<std::vector<int64_t>> m_Indexes; // per sample reference, per lane
    std::vector<TNode*> m_Missing;
    std::vector<std::pair<int64_t, TNode*>> m_MissingOfBlock; // on the pool
};

TBlockEvaluator::TRunner::TRunner(TRunState& state, const std::string& text)
    : m_State(state), m_Program(state, text) {
    Allocate();
}

void TBlockEvaluator::TRunner::Allocate() {
    const auto depth = static_cast<std::size_t>(m_Program.MaxDepth());
    const auto guards = static_cast<std::size_t>(m_Program.MaxGuards());
    const auto draws = static_cast<std::size_t>(m_Program.Draws());
    const auto references = static_cast<std::size_t>(m_Program.References());
    const std::size_t perLane = sizeof(long double) * (depth + 1) + sizeof(uint32_t) * draws +
                                sizeof(int64_t) * references + 2 * sizeof(int) * guards;
    m_iLanes = static_cast<int>(std::clamp<std::size_t>(kBlockBudget / perLane, 1, kMaxLanes));
    const auto lanes = static_cast<std::size_t>(m_iLanes);
    // An operation's result exists beside its operands: one more than the
    // deepest stack.
    m_Storage.resize(lanes * (depth + 1));
    m_Free.reserve(depth + 1);
    m_Stack.reserve(depth);
    m_Levels.resize(guards);
    m_Nested.reserve(guards);
    for (GuardLevel& level : m_Levels) {
        level.map.resize(lanes);
        level.place.resize(lanes);
    }
    m_Draws.resize(lanes * draws);
    m_Indexes.assign(references, std::vector<int64_t>(lanes));
}

void TBlockEvaluator::TRunner::Evaluate(const TBoundSamples& samples, int first, int count,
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
            // Under strict names an unknown name fails the first sample
            // that reads it, before its later draws.
            again = again || (m_State.StrictNames && !m_Missing.empty());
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

void TBlockEvaluator::TRunner::RunBlocksOnce(int first, int count, double* out, int64_t begin,
                                             int64_t end, std::atomic<int64_t>& failed) {
    for (int64_t b = begin; b < end && b < failed.load(std::memory_order_relaxed); ++b) {
        const int64_t done = b * m_iLanes;
        const int n = static_cast<int>(std::min<int64_t>(m_iLanes, count - done));
        bool ok = false;
        try {
            ok = RunBlock(first + done, n, out + done, false);
        } catch (const MessageError&) {
        } catch (const PlatformError&) {
        }
        ok = ok && !(m_State.StrictNames && !m_Missing.empty());
        if (!ok) {
            m_Missing.clear();
            int64_t seen = failed.load(std::memory_order_relaxed);
            while (b < seen && !failed.compare_exchange_weak(seen, b)) {
            }
            return;
        }
        for (TNode* variable : m_Missing)
            m_MissingOfBlock.emplace_back(b, variable);
        m_Missing.clear();
    }
}

void TBlockEvaluator::TRunner::EvaluateOnPool(std::vector<std::unique_ptr<TRunner>>& runners,
                                              const TBoundSamples& samples, int first, int count,
                                              double* out, TRunControl* control) {
    TRunner& main = *runners[0];
    const int64_t lanes = main.m_iLanes;
    const int64_t blocks = (count + lanes - 1) / lanes;
    for (const std::unique_ptr<TRunner>& runner : runners) {
        runner->m_Samples = samples;
        runner->m_MissingOfBlock.clear();
    }
    // Pieces of some 64k samples: a few milliseconds for most expressions.
    const int64_t grain = std::max<int64_t>(1, (int64_t{1} << 16) / lanes);
    std::atomic<int64_t> failed{blocks};
    ParallelForSlots(blocks, grain, static_cast<int>(runners.size()), control,
                     [&](int64_t begin, int64_t end, int slot) {
                         runners[static_cast<std::size_t>(slot)]->RunBlocksOnce(first, count, out,
                                                                                begin, end, failed);
                     });
    // The names that the statements before the first failing one read.
    const int64_t failedBlock = failed.load();
    for (const std::unique_ptr<TRunner>& runner : runners)
        for (const auto& [block, variable] : runner->m_MissingOfBlock)
            if (block < failedBlock)
                main.m_Missing.push_back(variable);
    main.InsertMissingVariables();
    if (failedBlock < blocks) {
        // Again from that block on this thread, where the first failing
        // sample throws.
        const int64_t done = failedBlock * lanes;
        main.Evaluate(samples, first + static_cast<int>(done), count - static_cast<int>(done),
                      out + done, control);
    }
}

void TBlockEvaluator::TRunner::RunSingly(int64_t base, int count, double* out) {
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

void TBlockEvaluator::TRunner::InsertMissingVariables() {
    for (TNode* variable : m_Missing)
        variable->Value(m_State.Stacks);
    m_Missing.clear();
}

// Long: one case per instruction.
// NOLINTNEXTLINE(readability-function-size,readability-function-cognitive-complexity)
bool TBlockEvaluator::TRunner::RunBlock(int64_t base, int count, double* out, bool drawEach) {
    if (!drawEach)
        for (std::size_t i = 0; i < static_cast<std::size_t>(count * m_Program.Draws()); ++i)
            m_Draws[i] = NextRandom(m_State.RandomState);
    m_Stack.clear();
    m_Free.clear();
    for (std::size_t at = 0; at < m_Storage.size(); at += static_cast<std::size_t>(m_iLanes))
        m_Free.push_back(m_Storage.data() + at);
    std::vector<Context>& nested = m_Nested;
    nested.clear();
    Context cx{count, nullptr};
    const auto& program = m_Program.Instructions();
    for (std::size_t pc = 0; pc < program.size(); ++pc) {
        const Instruction& in = program[pc];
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
            int64_t* lanes = m_Indexes[static_cast<std::size_t>(in.arg)].data();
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

void TBlockEvaluator::TRunner::Push(const Context& cx, const Instruction& in, int64_t base,
                                    bool drawEach) {
    switch (in.op) {
    case Op::Const:
    case Op::Var:
    case Op::X:
    case Op::N:
    case Op::Y:
    case Op::Ref:
    case Op::Fail:
        Leaf(cx, in, base, drawEach);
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

void* TBlockEvaluator::TRunner::Take() {
    void* lanes = m_Free.back();
    m_Free.pop_back();
    return lanes;
}

Slot TBlockEvaluator::TRunner::Pop() {
    const Slot slot = m_Stack.back();
    m_Stack.pop_back();
    Give(slot);
    return slot;
}

template <class Rule>
void TBlockEvaluator::TRunner::Produce(const Instruction& in, int m, bool uniform, Rule rule) {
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

void TBlockEvaluator::TRunner::Leaf(const Context& cx, const Instruction& in, int64_t base,
                                    bool single) {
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
        uniform = true;
        if (single) {
            // One statement's read: an unknown name is inserted, or under
            // strict names fails, before anything after it runs.
            out[0] = static_cast<double>(in.node->Value(m_State.Stacks));
            break;
        }
        // Read without inserting: the block may still be thrown away.
        const auto* variable = static_cast<const TNodeVar*>(in.node);
        const auto found = variable->Table()->find(variable->Name());
        if (found == variable->Table()->end()) {
            m_Missing.push_back(in.node);
            out[0] = 0.0;
        } else {
            out[0] = found->second.value;
        }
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
        const std::string& signal = m_Program.Signal(in.arg);
        const std::vector<int64_t>& indexes = m_Indexes[static_cast<std::size_t>(in.arg)];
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
    default: // Op::Fail
        in.node->CheckOperands();
        break;
    }
    m_Stack.push_back({out, uniform, true});
}

// Long: one case per function.
// NOLINTNEXTLINE(readability-function-size)
void TBlockEvaluator::TRunner::Function(const Context& cx, const Instruction& in, bool drawEach) {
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
        if (in.op == Op::Function) {
            // The function fixed for the loop, so that it compiles to the
            // one call.
            const auto lanes = [&](auto function) {
                Produce(in, m, uniform, [v](auto& r, int j) {
                    return noderules::Apply(decltype(function)::value, r.Round(v[j]));
                });
            };
            using F = TOperation;
            switch (in.function) {
            case F::Sin:
                lanes(std::integral_constant<F, F::Sin>());
                break;
            case F::Cos:
                lanes(std::integral_constant<F, F::Cos>());
                break;
            case F::Sqrt:
                lanes(std::integral_constant<F, F::Sqrt>());
                break;
            case F::Exp:
                lanes(std::integral_constant<F, F::Exp>());
                break;
            case F::Sign:
                lanes(std::integral_constant<F, F::Sign>());
                break;
            default:
                lanes(std::integral_constant<F, F::Abs>());
                break;
            }
            return;
        }
        // Op::Rnd
        if (drawEach) {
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

void TBlockEvaluator::TRunner::Binary(const Context& cx, const Instruction& in) {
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

void TBlockEvaluator::TRunner::Guard(Context& cx, int level) {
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

void TBlockEvaluator::TRunner::Divide(const Context& outer, const Instruction& in, int level) {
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

namespace {

// The names of one statement: x, n and y are the sample's values, and a
// sample reference's index is evaluated as it is read.
class TStatementBinder : public INameBinder {
public:
    TStatementBinder(TRunState& state, const TBoundSamples& samples, int k)
        : m_State(state), m_dX(samples.start + static_cast<double>(k) * samples.interval),
          m_dN(static_cast<double>(k)), m_dY(samples.values[k]) {}

    std::unique_ptr<TNode> BindVariable(const std::string& name) override {
        if (name == "x")
            return std::make_unique<TNodeConst>(name, m_dX);
        if (name == "n")
            return std::make_unique<TNodeConst>(name, m_dN);
        if (name == "y")
            return std::make_unique<TNodeConst>(name, m_dY);
        return nullptr;
    }
    std::unique_ptr<TNode> BindSampleReference(const std::string& token) override {
        const std::unique_ptr<TNode> index =
            ParseExpression(m_State, SplitSampleReference(token).index, this);
        TStrictRounding strict;
        static_cast<void>(SampleIndex(strict.Round(index->Value(m_State.Stacks))));
        // Only the parse's failure matters: the text does not parse.
        return std::make_unique<TNodeConst>(token, 0.0);
    }

private:
    TRunState& m_State;
    double m_dX;
    double m_dN;
    double m_dY;
};

} // namespace

void TBlockEvaluator::ThrowAsStatement(TRunState& state, const std::string& text,
                                       const TBoundSamples& samples, int first) {
    TStatementBinder binder(state, samples, first);
    ParseExpression(state, text, &binder);
    // Parsed after all: cannot be, the grammar is the same.
    throw MessageError("Not an expression");
}

TBlockEvaluator::TBlockEvaluator(TRunState& state, const std::string& text)
    : m_State(state), m_sText(text) {
    m_Runners.push_back(std::make_unique<TRunner>(state, text));
}

TBlockEvaluator::~TBlockEvaluator() = default;

void TBlockEvaluator::Evaluate(const TBoundSamples& samples, int first, int count, double* out,
                               TRunControl* control) {
    TRunner& main = *m_Runners[0];
    // rnd draws in the order of the samples: one thread. So do runs of a
    // few blocks, which the pool would not shorten.
    const int64_t blocks = (int64_t{count} + main.LanesPerBlock() - 1) / main.LanesPerBlock();
    const int threads = static_cast<int>(std::min<int64_t>(ThreadCount(), blocks / kPoolBlocks));
    if (main.Draws() > 0 || threads < 2) {
        main.Evaluate(samples, first, count, out, control);
        return;
    }
    while (m_Runners.size() < static_cast<std::size_t>(threads))
        m_Runners.push_back(std::make_unique<TRunner>(m_State, m_sText));
    TRunner::EvaluateOnPool(m_Runners, samples, first, count, out, control);
}
