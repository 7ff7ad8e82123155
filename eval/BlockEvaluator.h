#pragma once
// Evaluates one expression for every sample of a run, with three names bound
// per sample k: "x" = start + k * interval, "n" = k and "y" = the sample's
// value. The bound names hide variables of the same names and never reach
// the variable table; all other names read the table as usual.
//
// The expression is parsed once and evaluated a node at a time over blocks of
// a few hundred samples, with the same operations, in the same order and
// with the same rounding points as the tree walk of eval/Nodes.h. The samples
// come out bit for bit as one statement per sample would give them, with the
// bound names replaced by their values:
//  - sample references "[s:index]" evaluate their index for each sample,
//    before the rest of the expression, as a statement does while parsing;
//  - rnd draws for each sample in turn, in the order of the tree walk;
//  - a failure (a statement error or a platform error) is the one that the
//    first failing sample gives, thrown after the samples before it were
//    evaluated; the random state and the variable table are then as those
//    statements would leave them.
//
// An expression without rnd runs its blocks on the thread pool
// (platform/ThreadPool.h) when the run has enough of them, with the same
// bits as on one thread: a block's samples do not depend on which thread
// evaluates it. The pool's threads only read the state (the variable table,
// the registry and its samples); names missing from the table are inserted
// and a failure is found again on the calling thread, from the first
// failing block on. With rnd the blocks run in order on the calling thread.
//
// Used by the thread that runs its state's work.
#include <memory>
#include <string>
#include <vector>

class TRunControl;
struct TRunState;

// What the bound names stand for.
struct TBoundSamples {
    double start = 0.0;             // x = start + k * interval
    double interval = 1.0;          //
    const double* values = nullptr; // y = values[k]; read only
};

class TBlockEvaluator {
public:
    // Parses `text`; throws the parser's MessageError. Variables, rnd() and
    // sample references use `state`, which must outlive the evaluator.
    TBlockEvaluator(TRunState& state, const std::string& text);
    ~TBlockEvaluator();
    TBlockEvaluator(const TBlockEvaluator&) = delete;
    TBlockEvaluator& operator=(const TBlockEvaluator&) = delete;

    // out[i] = the value for sample first + i, i = 0 .. count - 1. `control`
    // (may be null) is polled every few thousand samples. After a throw,
    // `out` holds unspecified values.
    void Evaluate(const TBoundSamples& samples, int first, int count, double* out,
                  TRunControl* control);

    // For a text that does not parse (the constructor threw MessageError):
    // throws what the statement of sample `first` throws. It evaluates each
    // sample reference's index while it is parsed, so the failure of an
    // index (and its draws and inserted names) comes before a parse error
    // later in the text; otherwise it is the parse error itself.
    [[noreturn]] static void ThrowAsStatement(TRunState& state, const std::string& text,
                                              const TBoundSamples& samples, int first);

private:
    class TRunner;
    TRunState& m_State;
    std::string m_sText;
    // The first runs on the calling thread; the others, made when the pool
    // first runs, each on one slot of the pool.
    std::vector<std::unique_ptr<TRunner>> m_Runners;
};
