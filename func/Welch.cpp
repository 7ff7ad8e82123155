/*
 * Estimates the power spectral density of a source signal by handing its samples to WelchDensity.
 * Execute validates the domain, the rate and the segment length, computes into a new block, and
 * then installs that block under the target's name. The target is not resolved beforehand, since
 * it need not exist yet.
 */
#include "func/Welch.h"

#include <cmath>
#include <memory>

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
    // Rejects zero, negative and NaN intervals alike, since fs is used to scale the densities and
    // the bin spacing.
    if (!(fs > 0) || !std::isfinite(fs)) {
        m_sMessage =
            "Welch needs a signal whose interval gives a rate, not " + FormatG(source->Interval());
        return false;
    }
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 6 & 5 is 4. The
    // first test is still needed, as 0 and 1 would pass the second.
    if (segment < 2 || (segment & (segment - 1)) != 0) {
        m_sMessage = "segment takes a power of two from 2 up, not " + std::to_string(segment);
        return false;
    }
    if (segment > source->GetSize()) {
        m_sMessage = "segment " + std::to_string(segment) + " is longer than the source's " +
                     std::to_string(source->GetSize()) + " samples";
        return false;
    }
    // Computed aside and installed whole: the target may be the source, and
    // memory running out leaves it as it was.
    auto psd = std::make_unique<TBlock>(segment / 2 + 1, fs / segment, "Hz");
    // A segment of 256 at a rate of 1000 fills 129 bins spaced 3.90625 apart, so the last one
    // stands at 500, half the rate.
    WelchDensity(source->Data(), source->GetSize(), segment, fs, psd->GetBlock().Data(),
                 &Control());
    InstallOutput("target", std::move(psd));
    // Densities are a plain signal, whatever the target held before.
    WriteSignal("target").Domain() = dmTime;
    return true;
}
