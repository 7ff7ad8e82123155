#include "platform/MemoryBudget.h"

#include "platform/MemoryLimits.h"

#include <atomic>
#include <cstdint>

namespace {

// Shared by every session and thread: memory is the process's.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<std::size_t> s_iBytesInUse{0};
std::atomic<std::size_t> s_iBudget{0}; // 0 until set or first needed
std::atomic<void (*)()> s_pReleaser{nullptr};
std::atomic<std::size_t> s_iFailCountdown{0}; // 0: off

// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Half of what the process may use leaves the other half to everything
// else it holds; taking the whole of a cgroup's limit would let the system
// end the process when the memory is written.
std::size_t HalfTheUsableMemory() {
    const std::uint64_t half = UsableMemory() / 2;
    return half > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(half);
}

// Counts `bytes`; false when they do not fit. The check and the count are
// one step, so two threads cannot both take the last free bytes.
bool TryTake(std::size_t bytes) {
    const std::size_t budget = SampleBudget();
    std::size_t used = s_iBytesInUse.load(std::memory_order_relaxed);
    do {
        const std::size_t free = budget > used ? budget - used : 0;
        if (bytes > free)
            return false;
    } while (!s_iBytesInUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

// True when the fault-injection countdown refuses this request.
bool CountdownRefuses() {
    std::size_t left = s_iFailCountdown.load(std::memory_order_relaxed);
    if (left == 0)
        return false;
    while (left != 0 &&
           !s_iFailCountdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
    }
    return left == 1;
}

// What the system's allocator takes for a small object: its size and a
// word, in steps of 16 bytes.
std::size_t ChunkOf(std::size_t bytes) {
    return (bytes + sizeof(void*) + 15) & ~std::size_t{15};
}

} // namespace

void TakeBudget(std::size_t bytes) {
    if (CountdownRefuses())
        throw std::bad_alloc();
    if (TryTake(bytes))
        return;
    if (void (*release)() = s_pReleaser.load(std::memory_order_relaxed))
        release();
    if (!TryTake(bytes))
        throw std::bad_alloc();
}

void CountBudget(std::size_t bytes) noexcept {
    s_iBytesInUse.fetch_add(bytes, std::memory_order_relaxed);
}

void GiveBudget(std::size_t bytes) noexcept {
    s_iBytesInUse.fetch_sub(bytes, std::memory_order_relaxed);
}

void SetBudgetReleaser(void (*release)()) {
    s_pReleaser.store(release, std::memory_order_relaxed);
}

std::size_t BudgetBytesInUse() {
    return s_iBytesInUse.load(std::memory_order_relaxed);
}

std::size_t SampleBudget() {
    std::size_t budget = s_iBudget.load(std::memory_order_relaxed);
    if (budget == 0) {
        budget = HalfTheUsableMemory();
        s_iBudget.store(budget, std::memory_order_relaxed);
    }
    return budget;
}

void SetSampleBudget(std::size_t bytes) {
    s_iBudget.store(bytes, std::memory_order_relaxed);
}

void* NewCounted(std::size_t bytes) {
    TakeBudget(ChunkOf(bytes));
    try {
        return ::operator new(bytes);
    } catch (...) {
        GiveBudget(ChunkOf(bytes));
        throw;
    }
}

void DeleteCounted(void* p, std::size_t bytes) noexcept {
    if (p == nullptr)
        return;
    ::operator delete(p);
    GiveBudget(ChunkOf(bytes));
}

void FailBudgetRequest(std::size_t n) {
    s_iFailCountdown.store(n, std::memory_order_relaxed);
}

std::size_t BudgetRequestsBeforeFailure() {
    return s_iFailCountdown.load(std::memory_order_relaxed);
}
