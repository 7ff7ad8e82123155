#include "platform/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/Assert.h"
#include "platform/RunControl.h"

namespace {

// One loop under way. It lives on the calling thread's stack; workers that
// wake while it runs join in, and the caller returns only once none of them
// is inside it any more.
struct Job {
    std::int64_t count = 0;
    std::int64_t grain = 1;
    std::int64_t pieces = 0;
    int slots = 1;
    TRunControl* control = nullptr;
    threadpool_detail::PieceFunction piece = nullptr;
    void* body = nullptr;
    // Each counter on its own cache line: every piece taken and ended
    // writes them.
    alignas(64) std::atomic<std::int64_t> next{0};
    alignas(64) std::atomic<std::int64_t> done{0};
    alignas(64) std::atomic<bool> halted{false};
    std::mutex errorMutex;
    std::exception_ptr error;

    // Runs pieces until none is left or the loop halted. Returns after the
    // piece it ran, when `one` is set, so that the caller can report progress.
    void Work(int slot, bool one) {
        while (!halted.load(std::memory_order_relaxed)) {
            if (control != nullptr && control->StopRequested()) {
                halted.store(true, std::memory_order_relaxed);
                return;
            }
            const std::int64_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= pieces)
                return;
            try {
                const std::int64_t begin = k * grain;
                piece(body, begin, std::min(count, begin + grain), slot);
            } catch (...) {
                const std::lock_guard lock(errorMutex);
                if (!error)
                    error = std::current_exception();
                halted.store(true, std::memory_order_relaxed);
            }
            done.fetch_add(1, std::memory_order_relaxed);
            if (one)
                return;
        }
    }
};

// Set on the pool's workers, and on a calling thread while its loop runs,
// so that a loop started inside a piece runs inline instead of waiting for
// the pool that runs its caller.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
thread_local bool t_bInLoop = false;

// Spins this many rounds before sleeping: loops of a large transform follow
// each other within microseconds, and a sleeping worker costs a system call
// to wake.
constexpr int kSpins = 1 << 12;

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

class Pool;
Pool& ThePool();

class Pool {
public:
    Pool() {
        const int registered =
            pthread_atfork(nullptr, nullptr, [] { ThePool().ForgetAfterFork(); });
        TONDRA_ASSERT(registered == 0);
    }

    int Threads() {
        const int threads = m_iThreads.load(std::memory_order_acquire);
        if (threads > 0)
            return threads;
        const std::lock_guard lock(m_run);
        Start();
        return m_iThreads.load(std::memory_order_relaxed);
    }

    void Resize(int threads) {
        const std::lock_guard lock(m_run);
        Stop();
        m_iWanted = threads;
        Start();
    }

    // Runs the loop on the workers, or returns false when the pool is busy.
    bool TryRun(Job& job) {
        std::unique_lock lock(m_run, std::try_to_lock);
        if (!lock.owns_lock())
            return false;
        Start();
        if (m_workers.empty())
            return false;
        t_bInLoop = true;
        m_pJob.store(&job);
        m_iGeneration.fetch_add(1, std::memory_order_release);
        m_iGeneration.notify_all();
        while (job.next.load(std::memory_order_relaxed) < job.pieces &&
               !job.halted.load(std::memory_order_relaxed)) {
            job.Work(0, true);
            if (job.control != nullptr && !job.halted.load(std::memory_order_relaxed)) {
                try {
                    job.control->Poll(job.done.load(std::memory_order_relaxed), job.pieces);
                } catch (const RunStopped&) {
                    job.halted.store(true, std::memory_order_relaxed);
                }
            }
        }
        // No piece is left to start: close the job to latecomers and wait for
        // the pieces under way. A worker counts itself in before it reads
        // m_pJob, and both are sequentially consistent, so either it sees
        // null or this thread sees it counted.
        m_pJob.store(nullptr);
        for (int spin = 0;; ++spin) {
            const int inside = m_iInside.load();
            if (inside == 0)
                break;
            if (spin < kSpins)
                Relax();
            else
                m_iInside.wait(inside);
        }
        t_bInLoop = false;
        return true;
    }

    // In a forked child, which has only the thread that forked: the workers
    // and the loop under way (another thread's, if any) did not come along.
    // The pool starts again on its next loop; the handles of the workers
    // are kept unjoined, for their threads do not exist here.
    void ForgetAfterFork() {
        std::move(m_workers.begin(), m_workers.end(), std::back_inserter(m_orphans));
        m_workers.clear();
        new (&m_run) std::mutex;
        m_bStarted = false;
        m_pJob.store(nullptr);
        m_iInside.store(0);
        m_bExit.store(false);
        m_iThreads.store(0);
    }

private:
    // Under m_run: the workers for m_iWanted threads exist.
    void Start() {
        if (m_bStarted)
            return;
        m_bStarted = true;
        const int threads = m_iWanted > 0 ? m_iWanted : DefaultThreadCount();
        m_bExit.store(false, std::memory_order_relaxed);
        // A worker waits for the generation after the one it is created in,
        // however late it starts running.
        const unsigned generation = m_iGeneration.load(std::memory_order_relaxed);
        for (int i = 1; i < threads; ++i)
            m_workers.emplace_back([this, i, generation] { WorkerLoop(i, generation); });
        m_iThreads.store(threads, std::memory_order_release);
    }

    // Under m_run.
    void Stop() {
        if (!m_bStarted)
            return;
        m_bExit.store(true, std::memory_order_relaxed);
        m_iGeneration.fetch_add(1, std::memory_order_release);
        m_iGeneration.notify_all();
        m_workers.clear(); // joins
        m_bStarted = false;
        m_iThreads.store(0, std::memory_order_relaxed);
    }

    void WorkerLoop(int slot, unsigned seen) {
        t_bInLoop = true;
        for (;;) {
            unsigned now = seen;
            for (int spin = 0; now == seen; ++spin) {
                if (spin < kSpins)
                    Relax();
                else
                    m_iGeneration.wait(seen, std::memory_order_acquire);
                now = m_iGeneration.load(std::memory_order_acquire);
            }
            seen = now;
            if (m_bExit.load(std::memory_order_relaxed))
                return;
            m_iInside.fetch_add(1);
            if (Job* job = m_pJob.load(); job != nullptr && slot < job->slots)
                job->Work(slot, false);
            if (m_iInside.fetch_sub(1) == 1)
                m_iInside.notify_one();
        }
    }

    std::mutex m_run; // held by the loop under way, and while resizing
    bool m_bStarted = false;
    int m_iWanted = 0; // 0: the default
    std::vector<std::jthread> m_workers;
    std::vector<std::jthread> m_orphans; // of the parents of a forked child
    std::atomic<Job*> m_pJob{nullptr};
    std::atomic<unsigned> m_iGeneration{0};
    std::atomic<int> m_iInside{0}; // workers inside the job
    std::atomic<bool> m_bExit{false};
    std::atomic<int> m_iThreads{0}; // 0 while not started
};

// Never destroyed: at exit a thread the program left behind may still run a
// loop on it (a daemon thread of an interpreter, say), and its workers end
// with the process.
Pool& ThePool() {
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static Pool* const pool = new Pool;
    return *pool;
}

// The loop on the calling thread alone, with a poll between pieces.
void RunInline(Job& job) {
    for (std::int64_t k = 0; k < job.pieces; ++k) {
        if (k > 0)
            PollRun(job.control, k, job.pieces);
        const std::int64_t begin = k * job.grain;
        job.piece(job.body, begin, std::min(job.count, begin + job.grain), 0);
    }
}

} // namespace

int ThreadCount() {
    return ThePool().Threads();
}

void SetThreadCount(int threads) {
    TONDRA_ASSERT(threads >= 0 && threads <= kMaxThreads);
    ThePool().Resize(threads);
}

int DefaultThreadCount() {
    if (const char* text = std::getenv("TONDRA_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 1 && n <= kMaxThreads)
            return static_cast<int>(n);
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::clamp(CPU_COUNT(&set), 1, kMaxThreads);
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxThreads);
}

namespace threadpool_detail {

void Run(std::int64_t count, std::int64_t grain, int slots, TRunControl* control,
         PieceFunction piece, void* body) {
    TONDRA_ASSERT(grain > 0 && slots > 0);
    if (count <= 0)
        return;
    Job job;
    job.count = count;
    job.grain = grain;
    job.pieces = (count - 1) / grain + 1;
    job.slots = slots;
    job.control = control;
    job.piece = piece;
    job.body = body;
    if (job.pieces == 1 || slots == 1 || t_bInLoop || !ThePool().TryRun(job)) {
        RunInline(job);
        return;
    }
    if (job.error)
        std::rethrow_exception(job.error);
    if (job.done.load(std::memory_order_relaxed) < job.pieces)
        throw RunStopped();
}

} // namespace threadpool_detail
