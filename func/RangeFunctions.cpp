/*
 * Script functions that fill, copy or histogram a range of samples. Each Execute resolves the
 * signals its parameters name, returns false when one cannot be resolved, and has GetRange put
 * first and last into local variables for the signal the range indexes: the target for Fill, the
 * source for the other two. The checks work on const blocks, and WriteSignal is called only after
 * they have passed, so a refused call has not touched any samples.
 */
#include "func/RangeFunctions.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/RunControl.h"
#include "signal/Block.h"

TFuncFill::TFuncFill()
    : TFuncBase("Fill", "Fills signal or a part of it with the value specified") {
    AddParam("target", "data_1", 0);
    AddParam("value", 0.0, 1);
    // The int32_t makes this an integer parameter, where the 0.0 above makes a floating-point one;
    // the type has to suit the getter that reads it back.
    AddParam("first", int32_t{0}, 2);
    AddParam("last", int32_t{-1}, 3);
}

bool TFuncFill::Execute() {
    const Block* target = ResolveSignal("target");
    if (target == nullptr)
        return false;
    int first = 0;
    int last = 0;
    GetRange(first, last, target->GetSize());
    const double value = GetParam("value")->GetDbl();
    // WriteSignal gets the resolved bounds, while Fill gets last as GetRange left it, so a
    // negative last reaches it. An empty signal or range skips the write and still counts as
    // success.
    if (target->GetSize() > 0 && first <= ResolvedLast(*target, last))
        WriteSignal("target", first, ResolvedLast(*target, last)).Fill(value, first, last);
    return true;
}

namespace {

std::string Text(long long n) {
    return std::to_string(n);
}

// What does not fit in a refused copy and what to give instead, in the order
// the conditions are checked.
std::string CopyRefusal(int first, int last, long long resolved, int dest, int t, int s) {
    if (last == 0)
        return "last 0 is refused; give the last source index to copy, or -1 for up to the "
               "target's last index";
    if (dest < 0)
        return "dest " + Text(dest) + " is below 0; give a dest of 0 or more";
    // Only a negative last can get here with resolved below 0: a last of 0 was refused above, and
    // a positive one resolves to itself.
    if (resolved < 0)
        return "the target has no samples to copy into";
    const std::string range =
        "the range " + Text(first) + " .. " + Text(resolved) +
        (last < 0 ? " (last " + Text(last) + " stands for the target's last index)" : "");
    if (first > resolved)
        return range + " is empty; give a first of at most " + Text(resolved);
    if (s == 0)
        return "the source has no samples to copy";
    if (resolved >= s)
        return range + " goes beyond the source's " + Text(s) + " samples (0 .. " + Text(s - 1LL) +
               "); give last " + Text(s - 1LL) + " or less";
    // The other conditions are ruled out by now, so the copy must run past the target's end. For 4
    // samples and a target of 10 the advice is a dest of at most 6; for 12 samples no dest would
    // do, so the count has to shrink.
    const long long count = resolved - first + 1;
    const std::string fix = count <= t ? "give a dest of at most " + Text(t - count)
                                       : "copy at most " + Text(t) + " samples";
    return range + " holds " + Text(count) + " samples, which from dest " + Text(dest) +
           " go beyond the target's " + Text(t) + " samples (0 .. " + Text(t - 1LL) + "); " + fix;
}

} // namespace

TFuncCopy::TFuncCopy() : TFuncTwoBlocks("Copy", "Copies a part of source into target") {
    AddParam("target", "data_2", 0);
    AddParam("source", "data_1", 1);
    AddParam("first", int32_t{0}, 2);
    AddParam("last", int32_t{-1}, 3);
    AddParam("dest", int32_t{0}, 4);
}

bool TFuncCopy::Execute() {
    const Block* target = ResolveSignal("target");
    if (target == nullptr)
        return false;
    const Block* source = ResolveSignal("source");
    if (source == nullptr)
        return false;
    const int t = target->GetSize();
    const int s = source->GetSize();
    int first = 0;
    int last = 0;
    GetRange(first, last, s);
    const int dest = GetParam("dest")->GetInt();
    // A negative last stands for the target's last index.
    const long long resolved = last < 0 ? ResolvedLast(*target, last) : last;
    // resolved - first + dest is the target index of the last sample written. With first 2, last 5
    // and a target of 10, dest 6 ends at 9 and fits, while dest 7 ends at 10 and is refused. As
    // resolved is a long long, a large dest cannot overflow the sum. CopyRefusal tests in the same
    // order, so a new condition belongs in both.
    const bool fits =
        last != 0 && dest >= 0 && first <= resolved && resolved < s && resolved - first + dest < t;
    if (!fits) {
        m_sMessage = "Can not copy data [" + std::to_string(first) + ", " + std::to_string(last) +
                     ", " + std::to_string(dest) + "] " + std::to_string(t) + " " +
                     std::to_string(s) + ": " + CopyRefusal(first, last, resolved, dest, t, s);
        return false;
    }
    // The source range may lie beyond the target's own indices (a part of a
    // long signal into a short one), so the samples are moved directly; the
    // move also handles a copy within one signal.
    const auto count = static_cast<int>(resolved - first + 1);
    // Write access covers just the indices the copy fills. Data() points at sample 0, so dest is
    // added to reach the first of them.
    double* to = WriteSignal("target", dest, dest + count - 1).Data() + dest;
    std::memmove(to, source->Data() + first, sizeof(double) * static_cast<std::size_t>(count));
    return true;
}

TFuncHist::TFuncHist() : TFuncTwoBlocks("Histogram", "Builds histogram of source samples") {
    AddParam("target", "data_2", 0);
    AddParam("source", "data_1", 1);
    AddParam("first", int32_t{0}, 2);
    AddParam("last", int32_t{-1}, 3);
    AddParam("min", 0.0, 4);
    AddParam("max", 0.0, 5);
}

bool TFuncHist::Execute() {
    const Block* bins = ResolveSignal("target");
    if (bins == nullptr)
        return false;
    const Block* source = ResolveSignal("source");
    if (source == nullptr)
        return false;
    const int n = bins->GetSize();
    if (n == 0) {
        m_sMessage = "Histogram target size is zero.";
        return false;
    }
    int first = 0;
    int last = 0;
    GetRange(first, last, source->GetSize());
    // Has to be known first, because MinMax and Histogram are called only for a range that holds
    // samples.
    const bool empty = source->GetSize() == 0 || first > ResolvedLast(*source, last);
    double lo = GetParam("min")->GetDbl();
    double hi = GetParam("max")->GetDbl();
    // Equal bounds, such as the defaults 0 and 0, ask for a scale taken from the range's extremes.
    if (lo == hi) {
        if (!empty) {
            const BlockExtremes extremes = source->MinMax(first, last);
            lo = extremes.dMin;
            hi = extremes.dMax;
        }
        // The extremes coincide when all samples of the range have one value, and an empty range
        // has none; neither gives a scale.
        if (empty || lo == hi) {
            m_sMessage = "All the values are equal. Scale must be specified.";
            return false;
        }
    }
    // lo differs from hi here, so a one-sample target gets a bin of non-zero
    // width from lo to hi.
    Block* target = &WriteSignal("target");
    const double oldStart = target->Start();
    const double oldInterval = target->Interval();
    target->Start() = lo;
    // The first bin stands at lo and the last at hi, with n - 1 steps between them: 5 bins from 0
    // to 10 lie 2.5 apart.
    target->Interval() = (hi - lo) / std::max(n - 1, 1);
    try {
        if (!empty)
            source->Histogram(*target, first, last, &Control());
    } catch (const RunStopped&) {
        // A stopped run gets the old scale back, and the exception goes on to end the run.
        target->Start() = oldStart;
        target->Interval() = oldInterval;
        throw;
    }
    return true;
}
