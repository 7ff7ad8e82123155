/*
 * Turns signals into text, either as a table built in memory or as samples streamed to a writer
 * through a reused buffer.
 */
#include "cli/SignalOutput.h"

#include "platform/FileWriter.h"
#include "platform/Numbers.h"
#include "platform/RunControl.h"
#include "signal/DataManager.h"

std::string ListSignals(const TDataManager& registry) {
    std::string text;
    for (const auto& [name, signal] : registry.Signals()) {
        const Block& b = signal->GetBlock();
        text += name + '\t' + std::to_string(b.GetSize()) + '\t' + FormatG17(b.Start()) + '\t' +
                FormatG17(b.Interval()) + '\t' + b.Unit() + '\t' + DomainName(b.Domain()) + '\n';
    }
    return text;
}

bool WriteSamplesText(const Block& block, FileWriter& out) {
    // Pieces of bounded size: the memory needed does not grow with the signal.
    std::string piece;
    // The size is tested after a value and its line end are added, so a piece can pass kWorkPiece
    // by up to 24 characters; the extra 32 hold them without a new allocation.
    piece.reserve(kWorkPiece + 32);
    const double* data = block.Data();
    for (int i = 0; i < block.GetSize(); ++i) {
        piece += FormatG17(data[i]);
        piece += '\n';
        if (piece.size() >= kWorkPiece) {
            if (!out.Write(piece.data(), piece.size()))
                return false;
            piece.clear();
        }
    }
    return out.Write(piece.data(), piece.size()) && out.Commit();
}
