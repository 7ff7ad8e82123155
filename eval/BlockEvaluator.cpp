#include "eval/BlockEvaluator.h"

#include "eval/RunState.h"
#include "platform/Errors.h"
#include "platform/RunControl.h"
#include "platform/ThreadPool.h"

#include <algorithm>

namespace {

constexpr int kMaxLanes = 512;
constexpr int kPollSamples = 4096;
// Blocks per thread below which the pool is not used.
constexpr int64_t kPoolBlocks = 8;

} // namespace

TBlockEvaluator::TBlockEvaluator(TRunState& state, const std::string& text)
    : m_State(state), m_Program(state, text, TSampleNames::Lanes) {
    if (m_Program.ParseFailed())
        throw MessageError(m_Program.ParseError());
    m_Runners.push_back(std::make_unique<TProgramRunner>(state, m_Program, kMaxLanes));
}

TBlockEvaluator::~TBlockEvaluator() = default;

void TBlockEvaluator::ThrowAsStatement(TRunState& state, const std::string& text,
                                       const TBoundSamples& samples, int first) {
    // The statement of sample `first` evaluates the indexes of the
    // references read before the parse error.
    const TExpressionProgram program(state, text, TSampleNames::Lanes);
    TProgramRunner runner(state, program, 1);
    runner.SetSamples(samples);
    runner.Run(first, 1, nullptr, true, 0, program.ExpressionStart());
    throw MessageError(program.ParseError());
}

void TBlockEvaluator::Evaluate(const TBoundSamples& samples, int first, int count, double* out,
                               TRunControl* control) {
    TProgramRunner& main = *m_Runners[0];
    main.SetSamples(samples);
    // rnd draws in the order of the samples: one thread. So do runs of a
    // few blocks, which the pool would not shorten.
    const int64_t blocks = (int64_t{count} + main.Lanes() - 1) / main.Lanes();
    const int threads = static_cast<int>(std::min<int64_t>(ThreadCount(), blocks / kPoolBlocks));
    if (m_Program.Draws() > 0 || threads < 2) {
        EvaluateInOrder(main, first, count, out, control);
        return;
    }
    while (m_Runners.size() < static_cast<std::size_t>(threads))
        m_Runners.push_back(std::make_unique<TProgramRunner>(m_State, m_Program, kMaxLanes));
    EvaluateOnPool(samples, first, count, out, control);
}

void TBlockEvaluator::EvaluateInOrder(TProgramRunner& runner, int first, int count, double* out,
                                      TRunControl* control) {
    int sincePoll = 0;
    for (int done = 0; done < count;) {
        const int n = std::min(runner.Lanes(), count - done);
        const int64_t base = static_cast<int64_t>(first) + done;
        if (n == 1) {
            RunSingly(runner, base, 1, out + done);
        } else {
            const uint64_t state = m_State.RandomState;
            bool again = false;
            try {
                again = !runner.Run(base, n, out + done, false);
            } catch (const MessageError&) {
                again = true;
            } catch (const PlatformError&) {
                again = true;
            }
            // Under strict names an unknown name fails the first sample
            // that reads it, before its later draws.
            again = again || (m_State.StrictNames && !runner.MissingNames().empty());
            if (!again) {
                runner.InsertMissingNames();
            } else {
                // Some sample of the block fails (find the first one), or
                // the draws per sample vary.
                m_State.RandomState = state;
                runner.MissingNames().clear();
                RunSingly(runner, base, n, out + done);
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

void TBlockEvaluator::RunSingly(TProgramRunner& runner, int64_t base, int count, double* out) {
    // One statement per sample: each reads, inserts and draws as it goes.
    for (int i = 0; i < count; ++i)
        runner.Run(base + i, 1, out + i, true);
}

void TBlockEvaluator::RunBlocksOnce(int slot, int first, int count, double* out, int64_t begin,
                                    int64_t end, std::atomic<int64_t>& failed) {
    TProgramRunner& runner = *m_Runners[static_cast<std::size_t>(slot)];
    auto& missingOfBlock = m_MissingOfBlock[static_cast<std::size_t>(slot)];
    std::vector<const TNode*>& missing = runner.MissingNames();
    const int64_t lanes = runner.Lanes();
    for (int64_t b = begin; b < end && b < failed.load(std::memory_order_relaxed); ++b) {
        const int64_t done = b * lanes;
        const int n = static_cast<int>(std::min<int64_t>(lanes, count - done));
        bool ok = false;
        try {
            ok = runner.Run(first + done, n, out + done, false);
        } catch (const MessageError&) {
        } catch (const PlatformError&) {
        }
        ok = ok && !(m_State.StrictNames && !missing.empty());
        if (!ok) {
            missing.clear();
            int64_t seen = failed.load(std::memory_order_relaxed);
            while (b < seen && !failed.compare_exchange_weak(seen, b)) {
            }
            return;
        }
        for (const TNode* variable : missing)
            missingOfBlock.emplace_back(b, variable);
        missing.clear();
    }
}

void TBlockEvaluator::EvaluateOnPool(const TBoundSamples& samples, int first, int count,
                                     double* out, TRunControl* control) {
    TProgramRunner& main = *m_Runners[0];
    const int64_t lanes = main.Lanes();
    const int64_t blocks = (count + lanes - 1) / lanes;
    for (const std::unique_ptr<TProgramRunner>& runner : m_Runners)
        runner->SetSamples(samples);
    m_MissingOfBlock.resize(m_Runners.size());
    for (auto& missing : m_MissingOfBlock)
        missing.clear();
    // Pieces of some 64k samples, a few milliseconds for most expressions,
    // and at least four per thread.
    const auto rows = static_cast<int64_t>(m_Runners.size());
    const int64_t grain = std::clamp<int64_t>(blocks / (4 * rows), 1,
                                              std::max<int64_t>(1, (int64_t{1} << 16) / lanes));
    const int64_t pieces = (blocks + grain - 1) / grain;
    // The pieces as rows, one per thread, handed out column by column: the
    // threads start far apart and stay so, each writing (and faulting in)
    // pages of the results of its own instead of waiting for a neighbour's
    // first touch of a huge page they share.
    const int64_t columns = (pieces + rows - 1) / rows;
    std::atomic<int64_t> failed{blocks};
    ParallelForSlots(rows * columns, 1, static_cast<int>(rows), control,
                     [&](int64_t k, int64_t, int slot) {
                         const int64_t piece = k % rows * columns + k / rows;
                         if (piece < pieces)
                             RunBlocksOnce(slot, first, count, out, piece * grain,
                                           std::min(blocks, (piece + 1) * grain), failed);
                     });
    // The names that the statements before the first failing one read.
    const int64_t failedBlock = failed.load();
    for (const auto& missing : m_MissingOfBlock)
        for (const auto& [block, variable] : missing)
            if (block < failedBlock)
                main.MissingNames().push_back(variable);
    main.InsertMissingNames();
    if (failedBlock < blocks) {
        // Again from that block on this thread, where the first failing
        // sample throws.
        const int64_t done = failedBlock * lanes;
        EvaluateInOrder(main, first + static_cast<int>(done), count - static_cast<int>(done),
                        out + done, control);
    }
}
