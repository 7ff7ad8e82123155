#pragma once
// The process's one pool of threads for long loops (convolution, histogram,
// wave transfer, large transforms).
//
// A parallel loop splits [0, count) into pieces of `grain` items (the last
// one shorter) and hands them out in turn to the calling thread and the
// pool's workers. Pieces of one loop must write disjoint data and give the
// same bits whatever thread runs them and in what order: the caller's
// result never depends on the number of threads.
//
// Thread rule: any thread may start a loop. The pool runs one loop at a
// time; a loop started while another runs (from another thread, or from a
// piece of a loop) runs on its calling thread alone, piece after piece, with
// the same results. SetThreadCount may be called from any thread while no
// loop runs (at start-up, between runs, in tests).
//
// A child forked while a loop ran (on any thread) finds the pool idle and
// not started: its first loop starts workers of its own. The pool is never
// destroyed, so the process's exit joins no worker.
//
// Stop requests: when `control` is not null, no piece starts once a stop
// was requested, and the loop then throws RunStopped on the calling thread
// after every piece under way has ended; the caller puts back whatever the
// finished pieces changed, as its single-thread code does. Between pieces
// the calling thread reports progress (pieces done of all) through
// control->Poll. A piece that throws (bad_alloc, RunStopped from its own
// polls) likewise stops the loop, and the first such exception is rethrown
// on the calling thread. Pieces should be a few milliseconds of work, so
// that a stop is honoured promptly.
#include <cstdint>
#include <memory>
#include <type_traits>

class TRunControl;

// Threads a loop may use, the calling thread included (at least 1).
int ThreadCount();
// Sets the number of threads; 0 restores the default.
void SetThreadCount(int threads);
// The default: TONDRA_THREADS when it holds a whole number from 1 to
// kMaxThreads, else the CPUs this process may run on (its affinity mask).
int DefaultThreadCount();
constexpr int kMaxThreads = 256;

namespace threadpool_detail {
using PieceFunction = void (*)(void* body, std::int64_t begin, std::int64_t end, int slot);
void Run(std::int64_t count, std::int64_t grain, int slots, TRunControl* control,
         PieceFunction piece, void* body);
} // namespace threadpool_detail

// Calls body(begin, end, slot) for the pieces of [0, count). `slot` is below
// min(slots, ThreadCount()) and no two pieces with the same slot run at the
// same time, so a caller may keep per-slot scratch (sub-histograms, say).
template <class Body>
void ParallelForSlots(std::int64_t count, std::int64_t grain, int slots, TRunControl* control,
                      Body&& body) {
    using B = std::remove_reference_t<Body>;
    threadpool_detail::Run(
        count, grain, slots, control,
        [](void* b, std::int64_t begin, std::int64_t end, int slot) {
            (*static_cast<B*>(b))(begin, end, slot);
        },
        const_cast<void*>(static_cast<const void*>(std::addressof(body))));
}

// Calls body(begin, end) for the pieces of [0, count).
template <class Body>
void ParallelFor(std::int64_t count, std::int64_t grain, TRunControl* control, Body&& body) {
    ParallelForSlots(count, grain, kMaxThreads, control,
                     [&body](std::int64_t begin, std::int64_t end, int) { body(begin, end); });
}
