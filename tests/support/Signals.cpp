/*
 * Fills blocks from sample vectors, copies them back out, and builds registered signals on top of
 * that fill.
 */
#include "tests/support/Signals.h"

#include <memory>

void Assign(Block& b, const std::vector<double>& samples) {
    b.SetSize(static_cast<int>(samples.size()));
    for (int i = 0; i < b.GetSize(); ++i)
        b.At(i) = samples[static_cast<std::size_t>(i)];
}

std::vector<double> Samples(const Block& b) {
    return std::vector<double>(b.Data(), b.Data() + b.GetSize());
}

Block& AddSignal(TDataManager& registry, const std::string& name,
                 const std::vector<double>& samples, TDomain domain) {
    auto signal = std::make_unique<TBlock>(static_cast<int>(samples.size()), 1.0, "sec");
    // Taken before release() below leaves `signal` null; the registry gets the bare pointer.
    Block& b = signal->GetBlock();
    Assign(b, samples);
    b.Domain() = domain;
    registry.AddSignal(signal.release(), name);
    return b;
}
