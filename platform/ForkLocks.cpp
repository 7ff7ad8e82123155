#include "platform/ForkLocks.h"

#include <array>
#include <pthread.h>

#include "platform/Assert.h"

namespace {

struct TEntry {
    std::mutex* mutex = nullptr;
    int rank = 0;
};

// The registered mutexes by rank, behind a mutex of their own that the fork
// takes first. Fixed storage: nothing to allocate around a fork.
class TForkLocks {
public:
    void Add(std::mutex& mutex, int rank) {
        const std::lock_guard lock(m_Mutex);
        TONDRA_ASSERT(m_iCount < m_Entries.size());
        std::size_t k = m_iCount++;
        for (; k > 0 && m_Entries[k - 1].rank > rank; --k)
            m_Entries[k] = m_Entries[k - 1];
        m_Entries[k] = {&mutex, rank};
    }

    void LockAll() {
        m_Mutex.lock();
        for (std::size_t k = 0; k < m_iCount; ++k)
            m_Entries[k].mutex->lock();
    }

    void UnlockAll() {
        for (std::size_t k = m_iCount; k > 0; --k)
            m_Entries[k - 1].mutex->unlock();
        m_Mutex.unlock();
    }

private:
    std::mutex m_Mutex;
    std::array<TEntry, 16> m_Entries{};
    std::size_t m_iCount = 0;
};

TForkLocks& Instance();

void Prepare() {
    Instance().LockAll();
}

void Release() {
    Instance().UnlockAll();
}

// Never destroyed: a fork may come while the process exits.
TForkLocks& Instance() {
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static TForkLocks* const locks = [] {
        const int registered = pthread_atfork(Prepare, Release, Release);
        TONDRA_ASSERT(registered == 0);
        return new TForkLocks;
    }();
    return *locks;
}

} // namespace

void HoldAcrossFork(std::mutex& mutex, int rank) {
    Instance().Add(mutex, rank);
}
