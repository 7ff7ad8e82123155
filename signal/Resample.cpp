/*
 * Streams a signal through one soxr resampler: each turn offers a piece of input, takes the output
 * that is ready and polls for a stop, until m values are written or the drained resampler yields
 * nothing.
 */
#include "signal/Resample.h"

#include <soxr.h>

#include <algorithm>
#include <memory>

#include "platform/RunControl.h"

namespace {

struct TDeleteSoxr {
    void operator()(soxr_t s) const { soxr_delete(s); }
};

} // namespace

std::string ResampleSamples(const double* x, std::int64_t n, double from, double to, double* y,
                            std::int64_t m, TRunControl* control) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, SOXR_ROLLOFF_NONE);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    // Owned here so that it is freed on an error return and also when PollRun throws.
    const std::unique_ptr<soxr, TDeleteSoxr> resampler(
        soxr_create(from, to, 1, &error, &io, &quality, &runtime));
    if (error != nullptr)
        return error;
    auto size = [](std::int64_t v) { return static_cast<std::size_t>(v); };
    std::int64_t fed = 0, given = 0;
    // The input in pieces, then the end (no input) until nothing more comes.
    while (given < m) {
        const std::int64_t piece = std::min<std::int64_t>(kWorkPiece, n - fed);
        std::size_t taken = 0, out = 0;
        // The output in pieces too, so that a large ratio polls as often.
        const std::int64_t room = std::min<std::int64_t>(kWorkPiece, m - given);
        // soxr may take less than the piece, so fed advances by taken alone. A null input marks
        // the end of the signal and flushes the delayed tail.
        error = soxr_process(resampler.get(), piece > 0 ? x + fed : nullptr, size(piece), &taken,
                             y + given, size(room), &out);
        if (error != nullptr)
            return error;
        fed += static_cast<std::int64_t>(taken);
        given += static_cast<std::int64_t>(out);
        // No output while input remains is normal, as the filter has to fill first.
        if (piece == 0 && out == 0)
            break;
        PollRun(control, given, m);
    }
    std::fill(y + given, y + m, 0.0);
    return {};
}
