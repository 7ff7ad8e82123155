// The process's thread pool: every item once, slots never shared by two
// running pieces, stop requests and exceptions ending the loop on the
// calling thread, nested and concurrent loops, and the thread count's
// sources.
#include "platform/ThreadPool.h"
#include "platform/RunControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sched.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class ThreadPoolTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { SetThreadCount(GetParam()); }
    void TearDown() override { SetThreadCount(0); }
};

TEST_P(ThreadPoolTest, EveryItemOnceAndSlotsExclusive) {
    EXPECT_EQ(ThreadCount(), GetParam());
    for (const int slots : {1, 3, kMaxThreads}) {
        const std::int64_t count = 10007;
        std::vector<std::atomic<int>> seen(count);
        std::vector<std::atomic<int>> inSlot(kMaxThreads);
        std::atomic<int> badSlot{0};
        ParallelForSlots(count, 13, slots, nullptr,
                         [&](std::int64_t begin, std::int64_t end, int slot) {
                             if (slot < 0 || slot >= std::min(slots, GetParam()) ||
                                 inSlot[slot].fetch_add(1) != 0)
                                 ++badSlot;
                             EXPECT_TRUE(end - begin == 13 || end == count);
                             for (std::int64_t i = begin; i < end; ++i)
                                 ++seen[i];
                             inSlot[slot].fetch_sub(1);
                         });
        EXPECT_EQ(badSlot.load(), 0) << slots;
        for (std::int64_t i = 0; i < count; ++i)
            ASSERT_EQ(seen[i].load(), 1) << "item " << i << ", slots " << slots;
    }
}

TEST_P(ThreadPoolTest, StopEndsTheLoopOnTheCaller) {
    TRunControl control;
    std::atomic<int> pieces{0};
    EXPECT_THROW(ParallelFor(1000, 1, &control,
                             [&](std::int64_t begin, std::int64_t) {
                                 if (begin == 5)
                                     control.RequestStop();
                                 ++pieces;
                                 // Later pieces wait for the request, however
                                 // the threads are scheduled.
                                 const auto limit =
                                     std::chrono::steady_clock::now() + std::chrono::seconds(10);
                                 while (begin > 5 && !control.StopRequested() &&
                                        std::chrono::steady_clock::now() < limit)
                                     std::this_thread::yield();
                             }),
                 RunStopped);
    EXPECT_LT(pieces.load(), 1000);
    // Without a stop the loop reports its progress.
    control.Clear();
    ParallelFor(100, 1, &control, [](std::int64_t, std::int64_t) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    EXPECT_GT(control.GetProgress().fraction, 0.0);
}

TEST_P(ThreadPoolTest, ThePieceExceptionReachesTheCaller) {
    std::atomic<int> pieces{0};
    std::atomic<bool> thrown{false};
    EXPECT_THROW(ParallelFor(1000, 1, nullptr,
                             [&](std::int64_t begin, std::int64_t) {
                                 ++pieces;
                                 if (begin == 3) {
                                     thrown = true;
                                     throw std::runtime_error("piece");
                                 }
                                 // Later pieces wait for the throw, however the
                                 // threads are scheduled, and then take a
                                 // millisecond each, far longer than the throw
                                 // takes to halt the loop.
                                 const auto limit =
                                     std::chrono::steady_clock::now() + std::chrono::seconds(10);
                                 while (begin > 3 && !thrown &&
                                        std::chrono::steady_clock::now() < limit)
                                     std::this_thread::yield();
                                 if (begin > 3)
                                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                             }),
                 std::runtime_error);
    EXPECT_LT(pieces.load(), 1000);
    // The pool still works afterwards.
    std::atomic<std::int64_t> sum{0};
    ParallelFor(100, 7, nullptr, [&](std::int64_t b, std::int64_t e) { sum += e - b; });
    EXPECT_EQ(sum.load(), 100);
}

TEST_P(ThreadPoolTest, NestedAndConcurrentLoopsComplete) {
    std::atomic<std::int64_t> nested{0};
    ParallelFor(16, 1, nullptr, [&](std::int64_t, std::int64_t) {
        ParallelFor(100, 10, nullptr, [&](std::int64_t b, std::int64_t e) { nested += e - b; });
    });
    EXPECT_EQ(nested.load(), 1600);

    std::atomic<std::int64_t> total{0};
    std::vector<std::jthread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int round = 0; round < 50; ++round)
                ParallelFor(1000, 17, nullptr,
                            [&](std::int64_t b, std::int64_t e) { total += e - b; });
        });
    callers.clear();
    EXPECT_EQ(total.load(), 4 * 50 * 1000);
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadPoolTest, ::testing::Values(1, 2, 9));

// ThreadSanitizer does not follow a fork of a process with threads, and
// AddressSanitizer's allocator does not take its own locks across a fork: a
// child can inherit one that a starting worker of the parent held.
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
// The exit status of child `pid`, or -1 when it has not ended within 20 s.
int WaitFor(pid_t pid) {
    for (int k = 0; k < 2000; ++k) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// A child forked while another thread runs a loop on the pool has the pool
// to itself: its loops use fresh workers, it may resize the pool, and it
// ends through exit() without joining the parent's workers.
TEST(ThreadPoolFork, TheChildHasAFreshPool) {
    SetThreadCount(4);
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::jthread busy([&] {
        ParallelFor(1 << 20, 1, nullptr, [&](std::int64_t, std::int64_t) {
            started = true;
            while (!done)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        });
    });
    while (!started)
        std::this_thread::yield();
    const pid_t pid = fork();
    if (pid == 0) {
        std::atomic<std::int64_t> total{0};
        ParallelFor(1000, 7, nullptr, [&](std::int64_t b, std::int64_t e) { total += e - b; });
        SetThreadCount(3);
        ParallelFor(1000, 7, nullptr, [&](std::int64_t b, std::int64_t e) { total += e - b; });
        std::exit(total == 2000 && ThreadCount() == 3 ? 0 : 1);
    }
    done = true;
    busy.join();
    EXPECT_EQ(WaitFor(pid), 0);
    SetThreadCount(0);
}
#endif

TEST(ThreadCount, FromTheEnvironmentOrTheAffinity) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const int cpus = std::min(CPU_COUNT(&set), kMaxThreads);
    const char* const old = std::getenv("TONDRA_THREADS");
    const std::string saved = old ? old : "";
    for (const auto& [text, expected] : std::vector<std::pair<const char*, int>>{
             {"3", 3}, {"256", 256}, {"0", cpus}, {"257", cpus}, {"2x", cpus}, {"", cpus}}) {
        setenv("TONDRA_THREADS", text, 1);
        EXPECT_EQ(DefaultThreadCount(), expected) << text;
    }
    unsetenv("TONDRA_THREADS");
    EXPECT_EQ(DefaultThreadCount(), cpus);
    SetThreadCount(0);
    EXPECT_EQ(ThreadCount(), cpus);
    if (old)
        setenv("TONDRA_THREADS", saved.c_str(), 1);
}

} // namespace
