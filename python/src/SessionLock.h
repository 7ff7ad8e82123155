#pragma once
// The lock that lets one call at a time work with a session, taken with the
// GIL released (the core never needs the GIL while the lock is held, so the
// two cannot wait for each other).
//
// In a forked child only the forking thread lives on. A session that another
// thread was working with at the fork is left in an unknown state and
// refuses every call with TondraError; any other session is unlocked again
// on its first use, also when its lock was held without any work under way.
//
// Python threads with the GIL held.
#include <atomic>
#include <mutex>

class TSessionLock {
public:
    TSessionLock();
    // Locks; raises TondraError for a session that was busy at a fork.
    void Lock();
    void Unlock();

private:
    std::mutex m_Mutex;
    std::atomic<bool> m_bBusy{false};
    unsigned m_iForks; // the process's fork count when last locked
};

// Holds a session's lock for its scope.
class TSessionScope {
public:
    explicit TSessionScope(TSessionLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~TSessionScope() { m_Lock.Unlock(); }
    TSessionScope(const TSessionScope&) = delete;
    TSessionScope& operator=(const TSessionScope&) = delete;

private:
    TSessionLock& m_Lock;
};

// Counts forks in the children; once, at import.
void InitSessionLocks();
