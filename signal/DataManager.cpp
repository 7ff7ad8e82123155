/*
 * Keeps a registry of named signals that owns each one, and tracks a current name alongside it.
 * Adding or renaming a signal makes it current, since a rename re-enters through AddSignal.
 * Lookups return non-owning pointers, which dangle once the signal is removed, replaced or
 * cleared.
 */
#include "signal/DataManager.h"

#include <algorithm>
#include <string>

TDataManager::TDataManager() : m_sCurrent("0") {}

TDataManager::~TDataManager() = default;

void TDataManager::Clear() {
    m_Signals.clear();
    m_sCurrent = "0";
}

TBlock* TDataManager::FindSignal(const std::string& name) const {
    const auto it = m_Signals.find(name);
    return it == m_Signals.end() ? nullptr : it->second.get();
}

Block* TDataManager::FindBlock(const std::string& name) const {
    TBlock* signal = FindSignal(name);
    return signal ? &signal->GetBlock() : nullptr;
}

void TDataManager::AddSignal(TBlock* block, const std::string& name) {
    // A new name gets an empty slot here; a different signal already under the name is destroyed.
    std::unique_ptr<TBlock>& slot = m_Signals[name];
    // Re-adding the registered block under its own name must not destroy it.
    if (slot.get() != block)
        slot.reset(block);
    m_sCurrent = name;
}

void TDataManager::RemoveSignal(const std::string& name) {
    m_Signals.erase(name);
    m_sCurrent = m_Signals.empty() ? std::string() : m_Signals.begin()->first;
}

void TDataManager::RenameSignal(const std::string& oldName, const std::string& newName) {
    const auto it = m_Signals.find(oldName);
    if (it == m_Signals.end())
        return;
    // Released first, because erasing the entry would otherwise destroy the signal being renamed.
    TBlock* block = it->second.release();
    m_Signals.erase(it);
    AddSignal(block, newName);
}

void TDataManager::ResizeSignal(const std::string& name, int n) {
    Block* b = FindBlock(name);
    if (!b)
        return;
    const std::string unit = b->Unit();
    const double interval = b->Interval();
    const int oldSize = b->GetSize();
    // SetSize discards samples and attributes, and this copy carries only samples, hence the
    // separately saved unit and interval.
    const Block copy(*b);
    b->SetSize(n);
    const int k = std::min(n, oldSize);
    // With k = 0 the end index would be -1, which CopyFrom takes as the last index.
    if (k > 0)
        b->CopyFrom(copy, 0, k - 1, 0);
    b->SetUnit(unit);
    b->Interval() = interval;
}

std::string TDataManager::MakeUniqueName(const std::string& base) const {
    // The lowest free number wins: with a_1 and a_3 registered, "a" yields a_2.
    for (unsigned long k = 1;; ++k) {
        std::string candidate = base + "_" + std::to_string(k);
        if (!FindSignal(candidate))
            return candidate;
    }
}

std::string TDataManager::GetNames() const {
    std::string names;
    for (const auto& entry : m_Signals) {
        names += entry.first;
        names += '\n';
    }
    return names;
}
