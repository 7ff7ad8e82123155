#include "func/Formula.h"

#include <algorithm>
#include <memory>

#include "eval/BlockEvaluator.h"
#include "platform/Errors.h"
#include "signal/Block.h"
#include "signal/Samples.h"

namespace {

struct FreeSamplesDeleter {
    void operator()(double* p) const { FreeSamples(p); }
};

} // namespace

TFuncFormula::TFuncFormula()
    : TFuncBase("Formula", "Sets target samples first..last to the value of an expression") {
    AddParam("target", "data_1", 0);
    AddParam("expression", "0", 1);
    AddParam("first", int32_t{0}, 2);
    AddParam("last", int32_t{-1}, 3);
}

bool TFuncFormula::Execute() {
    Block* target = ResolveSignal("target");
    if (target == nullptr)
        return false;
    int first = 0;
    int last = 0;
    GetRange(first, last, target->GetSize());
    try {
        TBlockEvaluator evaluator(State(), GetParam("expression")->GetStr());
        if (target->GetSize() == 0 || first > ResolvedLast(*target, last))
            return true;
        const int count = ResolvedLast(*target, last) - first + 1;
        const std::unique_ptr<double[], FreeSamplesDeleter> samples(
            AllocateUninitialized(static_cast<std::size_t>(count)));
        const TBoundSamples bound{target->Start(), target->Interval(), target->Data()};
        evaluator.Evaluate(bound, first, count, samples.get(), &Control());
        std::copy(samples.get(), samples.get() + count, target->Data() + first);
    } catch (const MessageError& e) {
        m_sMessage = e.what();
        return false;
    }
    return true;
}
