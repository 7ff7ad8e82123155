/*
 * Declares the parameters of four filters and runs them all through one Execute. The band kind,
 * fixed at construction, decides whether one or two edge frequencies are read and where the later
 * parameters stand in the argument list. Execute makes its checks first and asks for writable
 * samples only when the filter can run.
 */
#include "func/Filters.h"

#include <cmath>

#include "platform/Numbers.h"
#include "signal/Block.h"
#include "signal/SosFilter.h"

namespace {

constexpr int kMaxOrder = 20;

bool IsBand(TFilterBand band) {
    return band == TFilterBand::BandPass || band == TFilterBand::BandStop;
}

} // namespace

TFuncButterworth::TFuncButterworth(std::string name, std::string description, TFilterBand band)
    : TFuncBase(std::move(name), std::move(description)), m_eBand(band) {
    AddParam("target", "data_1", 0);
    // Leaves room for the edges that the derived constructors add after this one. With one edge
    // the positions are target 0, cutoff 1, order 2, zerophase 3; with two they are target 0, low
    // 1, high 2, order 3, zerophase 4.
    const int next = IsBand(band) ? 3 : 2;
    AddParam("order", int32_t{4}, next);
    AddParam("zerophase", int32_t{0}, next + 1);
}

TFuncLowPass::TFuncLowPass()
    : TFuncButterworth("LowPass", "Butterworth low-pass filter below cutoff",
                       TFilterBand::LowPass) {
    AddParam("cutoff", 1000.0, 1);
}

TFuncHighPass::TFuncHighPass()
    : TFuncButterworth("HighPass", "Butterworth high-pass filter above cutoff",
                       TFilterBand::HighPass) {
    AddParam("cutoff", 100.0, 1);
}

TFuncBandPass::TFuncBandPass()
    : TFuncButterworth("BandPass", "Butterworth band-pass filter from low to high",
                       TFilterBand::BandPass) {
    AddParam("low", 300.0, 1);
    AddParam("high", 3400.0, 2);
}

TFuncBandStop::TFuncBandStop()
    : TFuncButterworth("BandStop", "Butterworth band-stop filter from low to high",
                       TFilterBand::BandStop) {
    AddParam("low", 45.0, 1);
    AddParam("high", 55.0, 2);
}

bool TFuncButterworth::Execute() {
    const Block* target = ResolveSignal("target");
    if (target == nullptr)
        return false;
    const int order = GetParam("order")->GetInt();
    const bool zerophase = GetParam("zerophase")->GetInt() != 0;
    if (target->Domain() == dmComp) {
        m_sMessage = GetName() + " filters a time signal, not a complex spectrum";
        return false;
    }
    const double fs = 1.0 / target->Interval();
    // An interval of 0 gives an infinite rate, a negative one a negative rate. Writing the test as
    // !(fs > 0) also catches NaN, which fails every ordered comparison.
    if (!(fs > 0) || !std::isfinite(fs)) {
        m_sMessage = GetName() + " needs a signal whose interval gives a rate, not " +
                     FormatG(target->Interval());
        return false;
    }
    if (order < 1 || order > kMaxOrder) {
        m_sMessage = "order takes a whole number from 1 to " + std::to_string(kMaxOrder) +
                     ", not " + std::to_string(order);
        return false;
    }
    // The edges as fractions of the Nyquist frequency, as scipy forms them.
    const char* const names[] = {IsBand(m_eBand) ? "low" : "cutoff", "high"};
    // The second entry stays 0 for a filter with a single edge and is still passed to the design
    // below.
    double w[2] = {0.0, 0.0};
    for (int k = 0; k < (IsBand(m_eBand) ? 2 : 1); ++k) {
        const double f = GetParam(names[k])->GetDbl();
        // At a rate of 8000, an edge of 1000 gives 2 * 1000 / 8000 = 0.25. An edge of 4000 gives
        // exactly 1 and is refused.
        w[k] = 2 * f / fs;
        if (!(w[k] > 0 && w[k] < 1)) {
            m_sMessage = std::string(names[k]) + " must lie above 0 and below half the rate " +
                         FormatG(fs / 2) + ", not " + FormatG(f);
            return false;
        }
    }
    // Equal edges are refused too, since they leave no band between them.
    if (IsBand(m_eBand) && !(w[0] < w[1])) {
        m_sMessage = "low " + FormatG(GetParam("low")->GetDbl()) + " must lie below high " +
                     FormatG(GetParam("high")->GetDbl());
        return false;
    }
    const std::vector<TSection> sections = ButterworthSections(m_eBand, order, w[0], w[1]);
    const int n = target->GetSize();
    if (zerophase) {
        // The padding depends on the designed sections, so this check can't move up to the others.
        const int padding = ZeroPhasePadding(sections);
        if (n <= padding) {
            m_sMessage = "zerophase 1 of this filter needs more than " + std::to_string(padding) +
                         " samples, not " + std::to_string(n);
            return false;
        }
        // Up to here the target was only read. WriteSignal tells the undo history of a change, so
        // it must not be called before the last refusal.
        double* samples = WriteSignal("target").Data();
        FilterZeroPhase(sections, samples, samples, n, &Control());
        return true;
    }
    double* samples = WriteSignal("target").Data();
    FilterCausal(sections, samples, samples, n, &Control());
    return true;
}
