#pragma once
// Evaluates one expression for every sample of a run, with three names bound
// per sample k: "x" = start + k * interval, "n" = k and "y" = the sample's
// value. The bound names hide variables of the same names and never reach
// the variable table; all other names read the table as usual.
//
// The expression is compiled once (eval/ExpressionProgram.h) and run over
// blocks of a few hundred samples by the runner that runs statements
// (eval/ProgramRunner.h). The samples come out bit for bit as one statement
// per sample would give them, with the bound names replaced by their
// values:
//  - sample references "[s:index]" evaluate their index for each sample,
//    before the rest of the expression, as a statement does while parsing;
//  - rnd draws for each sample in turn, in the order of a statement;
//  - a failure (a statement error or a platform error) is the one that the
//    first failing sample gives, thrown after the samples before it were
//    evaluated; the random state and the variable table are then as those
//    statements would leave them. The first failure found in a block need
//    not be the first in sample order, so a failed block is thrown away
//    (the random state restored, no variable inserted) and run again one
//    sample at a time, where the first throw is exactly the statements'.
//    So is a block whose draws per sample vary (a division skips an rnd
//    node for some sample).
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
#include "eval/ExpressionProgram.h"
#include "eval/ProgramRunner.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TRunControl;
struct TRunState;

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
    // The samples of [first, first + count) in blocks, in order, on `runner`.
    void EvaluateInOrder(TProgramRunner& runner, int first, int count, double* out,
                         TRunControl* control);
    void RunSingly(TProgramRunner& runner, int64_t base, int count, double* out);
    void EvaluateOnPool(const TBoundSamples& samples, int first, int count, double* out,
                        TRunControl* control);
    // On the pool's slot `slot`: runs the blocks [begin, end) of the run
    // from `first`; stops at the first that fails (a statement or platform
    // error, or under strict names an unknown name) and lowers `failed` to
    // it. The names a block read but the table lacks are kept with their
    // block.
    void RunBlocksOnce(int slot, int first, int count, double* out, int64_t begin, int64_t end,
                       std::atomic<int64_t>& failed);

    TRunState& m_State;
    TExpressionProgram m_Program;
    // The first runs on the calling thread; the others, made when the pool
    // first runs, each on one slot of the pool, with the names its blocks
    // read while the table lacked them.
    std::vector<std::unique_ptr<TProgramRunner>> m_Runners;
    std::vector<std::vector<std::pair<int64_t, const TNode*>>> m_MissingOfBlock;
};
