/*
 * Takes the requested pictures in order: looks up the signal, turns down one that cannot be drawn,
 * draws the whole of it and writes the PNG. A refused signal or a failed write is reported and
 * makes the result false, while the loop goes on to the next file; a stop request leaves the loop
 * as an exception.
 */
#include "cli/Spectrograms.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "cli/PngFile.h"
#include "platform/RunControl.h"
#include "script/Session.h"
#include "signal/Block.h"
#include "signal/Spectrogram.h"

namespace {

// Why `block` has no spectrogram, or null.
const char* Unfit(const Block* block) {
    if (block == nullptr)
        return "there is no such signal";
    if (block->Domain() != dmTime)
        return "it is no time signal";
    if (block->GetSize() < 2)
        return "it holds fewer than 2 samples";
    // The negated test also rejects NaN; the second rejects an interval so small that half the
    // rate overflows, as 1e-309 does.
    if (!(block->Interval() > 0) || !std::isfinite(0.5 / block->Interval()))
        return "its interval gives no frequencies";
    return nullptr;
}

} // namespace

bool WriteSpectrograms(TSession& session, const RunOptions& options, bool& outOfMemory) {
    bool written = true;
    for (const SpectrogramFile& file : options.spectrograms) {
        session.Control.CheckStop();
        const Block* block = session.DataManager.FindBlock(file.name);
        if (const char* why = Unfit(block)) {
            std::fprintf(stderr, "tondra-run: no spectrogram of '%s': %s\n", file.name.c_str(),
                         why);
            written = false;
            continue;
        }
        try {
            TSpectrogramRequest request{};
            request.samples = block->Data();
            request.count = block->GetSize();
            request.interval = block->Interval();
            request.window = options.spectrogramWindow;
            request.first = 0;
            // The index of the last sample, not the count: 48000 samples give 47999.
            request.last = static_cast<double>(block->GetSize() - 1);
            request.width = file.width;
            request.height = file.height;
            request.axis = {0.0, 0.5 / block->Interval(), false};
            const TSpectrogramPicture picture = DrawSpectrogram(request, &session.Control);
            std::string reason;
            if (!WritePng(file.file, picture.width, picture.height, picture.pixels, reason)) {
                std::fprintf(stderr, "tondra-run: cannot write %s: %s\n", file.file.c_str(),
                             reason.c_str());
                written = false;
            }
        } catch (const std::bad_alloc&) {
            // `written` stays as it was: the caller learns of this from the flag alone, and the
            // next file is still tried.
            outOfMemory = true;
        }
    }
    return written;
}
