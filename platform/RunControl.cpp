/*
 * Shares a stop flag and progress values between the running thread and its observers through
 * separate relaxed atomics, so each value is whole but no order holds between them.
 */
#include "platform/RunControl.h"

void TRunControl::Clear() noexcept {
    m_bStop.store(false, std::memory_order_relaxed);
    m_iStatement.store(0, std::memory_order_relaxed);
    m_iStatements.store(0, std::memory_order_relaxed);
    m_dFraction.store(-1.0, std::memory_order_relaxed);
}

void TRunControl::SetStatement(int k, int n) noexcept {
    m_iStatements.store(n, std::memory_order_relaxed);
    m_iStatement.store(k, std::memory_order_relaxed);
    m_dFraction.store(-1.0, std::memory_order_relaxed);
}

void TRunControl::Poll(int64_t done, int64_t total) {
    // Throws before the store, so a stopped poll leaves the last fraction in place.
    CheckStop();
    // Guards the division; 3 of 4 stores 0.75.
    if (total > 0)
        m_dFraction.store(static_cast<double>(done) / static_cast<double>(total),
                          std::memory_order_relaxed);
}

TRunControl::Progress TRunControl::GetProgress() const noexcept {
    // Three separate loads: a new statement number may come with the old fraction.
    Progress p;
    p.statement = m_iStatement.load(std::memory_order_relaxed);
    p.statements = m_iStatements.load(std::memory_order_relaxed);
    p.fraction = m_dFraction.load(std::memory_order_relaxed);
    return p;
}
