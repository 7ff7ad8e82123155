#pragma once
// Runs an expression's program (eval/ExpressionProgram.h): the one executor
// of expressions. A statement is one lane; !Formula runs blocks of lanes,
// one per sample (eval/BlockEvaluator.h). Each lane's value has the bits of
// the statement of its sample.
//
// A runner belongs to one thread at a time; runners of one program on the
// pool's threads only read the state (the variable table, the registry and
// its samples).
#include "eval/ExpressionProgram.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct TRunState;

// What the names x, n and y of lanes stand for, sample k being lane
// k - base of the block from `base`.
struct TBoundSamples {
    double start = 0.0;             // x = start + k * interval
    double interval = 1.0;          //
    const double* values = nullptr; // y = values[k]; read only
};

class TProgramRunner {
public:
    // Blocks of as many lanes as a few megabytes of values allow, at most
    // `maxLanes`. The program must outlive the runner.
    TProgramRunner(TRunState& state, const TExpressionProgram& program, int maxLanes);
    TProgramRunner(const TProgramRunner&) = delete;
    TProgramRunner& operator=(const TProgramRunner&) = delete;
    ~TProgramRunner();

    int Lanes() const { return m_iLanes; }
    void SetSamples(const TBoundSamples& samples) { m_Samples = samples; }

    // Runs the instructions [from, to) for the `count` samples from `base`
    // (count <= Lanes()); Result stores their values in out[0 .. count).
    // The indexes that StoreIndex keeps stay for a later run of the rest.
    //
    // With `single` (one sample) the run is one statement's: a variable
    // the table lacks is inserted, or under strict names fails, as it is
    // read, and rnd draws as it goes. Otherwise the block's draws are taken
    // ahead and the variables the table lacks read as 0 and are kept
    // (MissingNames) until InsertMissingNames; false when the draws taken
    // ahead do not fit (a division skipped an rnd node for some sample).
    //
    // Throws the first failure that it finds, which, for a block, need not
    // be its first sample's.
    bool Run(int64_t base, int count, double* out, bool single, std::size_t from, std::size_t to);
    bool Run(int64_t base, int count, double* out, bool single) {
        return Run(base, count, out, single, 0, m_Program.Instructions().size());
    }

    // The variables that blocks read while the table lacks them.
    std::vector<const TNode*>& MissingNames() { return m_Missing; }
    // Inserts the missing names as their statements would, in order.
    void InsertMissingNames();

    // The kernels' values, lanes and guards (eval/ProgramRunner.cpp).
    struct Slot;
    struct Context;
    struct GuardLevel;

private:
    void Allocate(int maxLanes);
    // Kernels on the value stack; `cx` gives the lanes.
    void PushUniform(double value);
    double ReadVariable(const TProgramInstruction& in, bool single);
    // x, n, y, a sample reference, or an operator without its operand.
    void Leaf(const Context& cx, const TProgramInstruction& in, int64_t base);
    void Function(const Context& cx, const TProgramInstruction& in, bool single);
    // A function of eval/ExpressionFunctions.h over m lanes of its argument.
    void FunctionLanes(const TProgramInstruction& in, const Slot& argument, int m, bool uniform);
    // With `result` (the final operation of a block) the lanes may go there
    // at once: true when they did.
    bool Binary(const Context& cx, const TProgramInstruction& in, double* result);
    // + - * of two values of doubles, the result rounded, in double
    // arithmetic (eval/RoundedLanes.h): its lanes (`result` when given), or
    // null when a value is not finite.
    // The slots come by value, in registers.
    double* InDoubles(const TProgramInstruction& in, Slot a, Slot b, int m, double* result);
    // Runs the chain that starts at `pc` in one pass, into `out` when the
    // result follows. The next instruction to run, or `pc` itself when the
    // chain meets a value that is not finite (its instructions run one by
    // one then, and find the failure).
    std::size_t Chain(const Context& cx, std::size_t pc, int64_t base, double* out);
    void Guard(Context& cx, int level);
    void Divide(const Context& outer, const TProgramInstruction& in, int level);
    void StoreIndex(const Context& cx, const TProgramInstruction& in);
    void StoreResult(const Context& cx, double* out);

    // Lanes for a new value, and giving them back.
    void* Take();
    void Give(const Slot& slot);
    Slot Pop();
    // The result of `in` with m lanes: stored rounded when its user rounds.
    template <class Rule>
    void Produce(const TProgramInstruction& in, int m, bool uniform, Rule rule);

    TRunState& m_State;
    const TExpressionProgram& m_Program;
    int m_iLanes = 1;

    TBoundSamples m_Samples;
    // As many as the program's depth, guards, draws and references, which
    // grow with its text, on every thread that runs it: they count against
    // the memory budget as the program does.
    BudgetVector<long double> m_Storage; // the lanes of every value
    BudgetVector<void*> m_Free;
    BudgetVector<Slot> m_Stack;
    BudgetVector<GuardLevel> m_Levels;
    BudgetVector<Context> m_Nested; // the contexts around the current one
    BudgetVector<uint32_t> m_Draws;
    BudgetVector<BudgetVector<int64_t>> m_Indexes; // per sample reference, per lane
    BudgetVector<TChainStep> m_ChainSteps;         // a chain's steps, its variables read
    std::vector<const TNode*> m_Missing;
};
