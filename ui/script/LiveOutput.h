#pragma once
// What a script run has printed so far, carried from the worker to the
// window: the worker adds each statement's output as it is printed, the
// window takes what has gathered on its progress tick (every 100 ms), so the
// output pane grows while the run goes on at most ten times a second, and
// the run itself only appends to a string under a lock.
//
// Add: the worker thread. Take and Taken: any thread.
#include <mutex>
#include <string>
#include <string_view>

class TLiveOutput {
public:
    void Add(std::string_view printed);
    // What was added since the last Take, and no more of it.
    std::string Take();
    // The bytes taken so far.
    size_t Taken() const;

private:
    mutable std::mutex m_Mutex;
    std::string m_sPending;
    size_t m_iTaken = 0;
};
