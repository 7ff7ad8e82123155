/*
 * Evaluates an expression over a range of the target into a separate array, then puts the result
 * in place by exchanging arrays or by copying the range. The evaluator is built before the
 * empty-range exit, so a malformed expression fails even when there is nothing to compute. The
 * result array and its capacity outlive the call and must change together.
 */
#include "func/Formula.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "eval/BlockEvaluator.h"
#include "eval/RunState.h"
#include "platform/Errors.h"
#include "platform/ThreadPool.h"
#include "signal/Block.h"
#include "signal/Samples.h"

// Results are allocated with AllocateUninitialized or come from the registry by exchange, so they
// go back through FreeSamples and not delete[].
void TFuncFormula::TFreeSamples::operator()(double* p) const {
    FreeSamples(p);
}

namespace {

// to[0 .. count) = from[0 .. count) by the pool's threads.
void CopyOnPool(const double* from, int64_t count, double* to) {
    ParallelFor(count, int64_t{1} << 18, nullptr, [from, to](int64_t begin, int64_t end) {
        std::copy(from + begin, from + end, to + begin);
    });
}

} // namespace

TFuncFormula::TFuncFormula()
    : TFuncBase("Formula", "Sets target samples first..last to the value of an expression") {
    AddParam("target", "data_1", 0);
    AddParam("expression", "0", 1);
    AddParam("first", int32_t{0}, 2);
    AddParam("last", int32_t{-1}, 3);
}

bool TFuncFormula::Execute() {
    const Block* target = ResolveSignal("target");
    if (target == nullptr)
        return false;
    int first = 0;
    int last = 0;
    GetRange(first, last, target->GetSize());
    const std::string& text = GetParam("expression")->GetStr();
    // GetRange swaps the bounds only for a positive last, so first 5 with last 0 stays as it is
    // and counts as empty.
    const bool empty = target->GetSize() == 0 || first > ResolvedLast(*target, last);
    const TBoundSamples bound{target->Start(), target->Interval(), target->Data()};
    try {
        // The optional lets the construction have its own try block while the evaluator lives on
        // for the evaluation below.
        std::optional<TBlockEvaluator> evaluator;
        try {
            evaluator.emplace(State(), text);
        } catch (const MessageError&) {
            if (!empty)
                TBlockEvaluator::ThrowAsStatement(State(), text, bound, first);
            throw;
        }
        if (empty)
            return true;
        const int count = ResolvedLast(*target, last) - first + 1;
        const int size = target->GetSize();
        // The results take the target's place when they are most of it and
        // no view shares its samples (signal/Samples.h): the samples
        // outside the range are copied instead of the range.
        const bool exchange = int64_t{count} * 2 >= size && !SamplesPinned(target->Data());
        // An exchange needs room for the whole target. With 1000 samples, a range of 500 qualifies
        // and needs 1000, while a range of 499 needs just 499.
        const auto need = static_cast<std::size_t>(exchange ? size : count);
        if (m_iResultCapacity < need) {
            // Freeing first keeps the old and new arrays from counting against the budget
            // together, and leaves the capacity at 0 if the allocation throws.
            ReleaseResults();
            m_pResults.reset(AllocateUninitialized(need));
            m_iResultCapacity = need;
        }
        // For an exchange each result goes to its final index; otherwise the range starts at index
        // 0 of the array.
        double* results = m_pResults.get() + (exchange ? first : 0);
        evaluator->Evaluate(bound, first, count, results, &Control());
        if (exchange) {
            const double* from = target->Data();
            double* all = m_pResults.get();
            CopyOnPool(from, first, all);
            CopyOnPool(from + first + count, size - first - count, all + first + count);
            // The former array is kept for the next call, unless the
            // registry's watcher (the undo history) takes it.
            m_pResults.reset(State().DataManager.ExchangeSamples(GetParam("target")->GetStr(),
                                                                 m_pResults.release()));
            // The array now held is the target's former one, so its capacity is the target's size,
            // whatever the earlier capacity was.
            m_iResultCapacity = m_pResults ? static_cast<std::size_t>(size) : 0;
            return true;
        }
        CopyOnPool(results, count, WriteSignal("target", first, first + count - 1).Data() + first);
    } catch (const MessageError& e) {
        m_sMessage = e.what();
        return false;
    }
    return true;
}

void TFuncFormula::ReleaseResults() {
    m_pResults.reset();
    m_iResultCapacity = 0;
}
