#include "func/Welch.h"

#include <algorithm>
#include <cmath>

#include "platform/MemoryBudget.h"
#include "platform/Numbers.h"
#include "signal/Block.h"
#include "signal/Welch.h"

TFuncWelch::TFuncWelch()
    : TFuncBase("Welch", "Averaged power spectral density of source into target") {
    AddParam("target", "data_2", 0);
    AddParam("source", "data_1", 1);
    AddParam("segment", int32_t{256}, 2);
}

bool TFuncWelch::Execute() {
    const Block* source = ResolveSignal("source");
    if (source == nullptr)
        return false;
    const int segment = GetParam("segment")->GetInt();
    if (source->Domain() == dmComp) {
        m_sMessage = "Welch takes a time signal, not a complex spectrum";
        return false;
    }
    const double fs = 1.0 / source->Interval();
    if (!(fs > 0) || !std::isfinite(fs)) {
        m_sMessage =
            "Welch needs a signal whose interval gives a rate, not " + FormatG(source->Interval());
        return false;
    }
    if (segment < 2 || (segment & (segment - 1)) != 0) {
        m_sMessage = "segment takes a power of two from 2 up, not " + std::to_string(segment);
        return false;
    }
    if (segment > source->GetSize()) {
        m_sMessage = "segment " + std::to_string(segment) + " is longer than the source's " +
                     std::to_string(source->GetSize()) + " samples";
        return false;
    }
    // Computed aside: the target may be the source.
    BudgetVector<double> psd(static_cast<std::size_t>(segment / 2 + 1));
    WelchDensity(source->Data(), source->GetSize(), segment, fs, psd.data(), &Control());
    Block* target = PrepareOutput("target", static_cast<int>(psd.size()));
    std::copy(psd.begin(), psd.end(), target->Data());
    target->Start() = 0.0;
    target->Interval() = fs / segment;
    target->Domain() = dmTime;
    return true;
}
