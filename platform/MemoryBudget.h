#pragma once
// One memory budget for everything that grows with the input: the signal
// model's sample arrays (signal/Samples.h), the transform's table cache,
// expression trees and the programs compiled from them, and file contents
// staged in memory. A request that would take the bytes counted beyond the
// budget throws std::bad_alloc before anything is allocated, so that the
// run ends with "Out of memory" instead of being killed by the system when
// the memory is touched. The budget is half of the memory the process may
// use (UsableMemory: the physical memory, or the cgroup limit or RLIMIT_AS
// when lower) unless set; the other half is left to everything else the
// process holds. The names say "sample", after the budget's first and
// largest users.
//
// Any thread may call these: the budget is the process's, shared by every
// session, and its counter is atomic.
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Counts `bytes` against the budget, after giving cached arrays back (the
// releaser) when they do not fit; throws std::bad_alloc when they still do
// not.
void TakeBudget(std::size_t bytes);
// Counts bytes already allocated beyond what TakeBudget took (the slack an
// allocator adds to a request).
void CountBudget(std::size_t bytes) noexcept;
// Gives back what TakeBudget and CountBudget counted.
void GiveBudget(std::size_t bytes) noexcept;

// A function that gives cached arrays back (the transform's table cache):
// when a request does not fit into the budget it is called once and the
// request tried again before it is refused. Set at start-up; it may be
// called on any thread and must not take from the budget.
void SetBudgetReleaser(void (*release)());

// Bytes counted now, and the budget in bytes; a budget of 0 restores the
// default.
std::size_t BudgetBytesInUse();
std::size_t SampleBudget();
void SetSampleBudget(std::size_t bytes);

// Test hook for fault injection: the `n`th request to TakeBudget from now
// on (1: the next) is refused as though it did not fit, once; 0 turns the
// countdown off, as it is in every normal run. Each request costs one
// relaxed atomic load while it is off.
void FailBudgetRequest(std::size_t n);
// The requests still to come before the refusal; 0 once it was made or
// while the countdown is off.
std::size_t BudgetRequestsBeforeFailure();

// Bytes that a structure outside the budget's own allocators holds (texts
// copied from a script, say), counted while the hold lives. Used by the
// thread that owns the structure.
class TBudgetHold {
public:
    TBudgetHold() = default;
    // Takes `bytes` (TakeBudget: may throw std::bad_alloc).
    explicit TBudgetHold(std::size_t bytes) { Take(bytes); }
    ~TBudgetHold() { GiveBudget(m_iBytes); }
    TBudgetHold(const TBudgetHold&) = delete;
    TBudgetHold& operator=(const TBudgetHold&) = delete;

    // Takes `bytes` more; on std::bad_alloc the hold is as it was.
    void Take(std::size_t bytes) {
        TakeBudget(bytes);
        m_iBytes += bytes;
    }
    // Counts `bytes` more that are already allocated; never refused.
    void Count(std::size_t bytes) noexcept {
        CountBudget(bytes);
        m_iBytes += bytes;
    }
    std::size_t Bytes() const { return m_iBytes; }

private:
    std::size_t m_iBytes = 0;
};

// The heap memory of an object of `bytes` bytes from operator new: what a
// class whose objects make up large structures (expression nodes) counts
// in its own operator new and delete.
void* NewCounted(std::size_t bytes);
void DeleteCounted(void* p, std::size_t bytes) noexcept;

// An allocator for containers that grow with the input.
template <class T> struct TBudgetAllocator {
    using value_type = T;
    TBudgetAllocator() = default;
    template <class U> TBudgetAllocator(const TBudgetAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(NewCounted(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { DeleteCounted(p, n * sizeof(T)); }

    template <class U> bool operator==(const TBudgetAllocator<U>&) const noexcept { return true; }
};

template <class T> using BudgetVector = std::vector<T, TBudgetAllocator<T>>;
using BudgetString = std::basic_string<char, std::char_traits<char>, TBudgetAllocator<char>>;
