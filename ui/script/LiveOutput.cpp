/*
 * Both sides share one buffer under the mutex; Take counts its bytes, then swaps it out, leaving
 * it empty for the next Add.
 */
#include "ui/script/LiveOutput.h"

void TLiveOutput::Add(std::string_view printed) {
    const std::lock_guard lock(m_Mutex);
    m_sPending += printed;
}

std::string TLiveOutput::Take() {
    const std::lock_guard lock(m_Mutex);
    m_iTaken += m_sPending.size();
    std::string taken;
    taken.swap(m_sPending);
    return taken;
}

size_t TLiveOutput::Taken() const {
    const std::lock_guard lock(m_Mutex);
    return m_iTaken;
}
