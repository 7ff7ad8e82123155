#include "cli/SignalOutput.h"

#include "platform/Numbers.h"
#include "signal/DataManager.h"

namespace {
const char* DomainName(TDomain domain) {
    switch (domain) {
    case dmComp:
        return "complex";
    case dmPower:
        return "power";
    case dmTime:
        break;
    }
    return "time";
}
} // namespace

std::string ListSignals(const TDataManager& registry) {
    std::string text;
    for (const auto& [name, signal] : registry.Signals()) {
        const Block& b = signal->GetBlock();
        text += name + '\t' + std::to_string(b.GetSize()) + '\t' + FormatG17(b.Start()) + '\t' +
                FormatG17(b.Interval()) + '\t' + b.Unit() + '\t' + DomainName(b.Domain()) + '\n';
    }
    return text;
}

std::string SamplesAsCsv(const Block& block) {
    std::string text;
    const double* data = block.Data();
    for (int i = 0; i < block.GetSize(); ++i) {
        text += FormatG17(data[i]);
        text += '\n';
    }
    return text;
}
