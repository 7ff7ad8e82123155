/*
 * Holds blocks in a map of owning pointers and sends those it gives up through Release, which
 * decides between the watcher and destruction. ReplaceBlock, ResizeSignal and ExchangeSamples
 * change the contents of the registered TBlock, so pointers to it stay good; AddSignal and
 * RemoveSignal change which object is registered. The map is brought into its new state before
 * Release runs.
 */
#include "signal/DataManager.h"

#include <algorithm>
#include <string>
#include <utility>

TDataManager::TDataManager() : m_sCurrent("0") {}

// Blocks still held die with the map without passing through Release, so the watcher is not told
// of them.
TDataManager::~TDataManager() = default;

void TDataManager::Release(const std::string& name, std::unique_ptr<TBlock> former) {
    // AddSignal passes a null block for a new name; that is not reported.
    if (m_pWatcher != nullptr && former)
        m_pWatcher->Released(name, std::move(former));
}

void TDataManager::Clear() {
    SignalMap signals;
    // Emptying the map first means the loop walks a local copy that calls back into the registry
    // cannot disturb.
    signals.swap(m_Signals);
    for (auto& [name, signal] : signals)
        Release(name, std::move(signal));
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

Block* TDataManager::WriteBlock(const std::string& name, int first, int last) {
    Block* b = FindBlock(name);
    if (b == nullptr || m_pWatcher == nullptr || b->GetSize() == 0)
        return b;
    // For 5 samples a last of -1 becomes 4. A range that is still reversed is not reported, but
    // the block is returned.
    if (last < 0)
        last = b->GetSize() - 1;
    if (first <= last)
        m_pWatcher->Writing(name, *b, first, last);
    return b;
}

void TDataManager::ReplaceBlock(const std::string& name, Block& fresh) {
    TBlock* signal = FindSignal(name);
    if (signal == nullptr)
        return;
    // Allocated before either swap, so a throw here leaves the signal untouched. After the swaps,
    // fresh holds this empty block's contents.
    auto former = std::make_unique<TBlock>(0, 1.0, "sec");
    former->GetBlock().Swap(signal->GetBlock());
    signal->GetBlock().Swap(fresh);
    Release(name, std::move(former));
}

double* TDataManager::ExchangeSamples(const std::string& name, double* samples) {
    Block* b = FindBlock(name);
    if (m_pWatcher == nullptr)
        return b->ExchangeSamples(samples);
    // Made first, so that running out of memory here loses no samples.
    auto kept = std::make_unique<TBlock>(0, 1.0, "sec");
    double* former = b->ExchangeSamples(samples);
    Block aside(former, b->GetSize());
    aside.TakeAttributes(*b);
    kept->GetBlock().Swap(aside);
    Release(name, std::move(kept));
    return nullptr;
}

void TDataManager::AddSignal(TBlock* block, const std::string& name) {
    std::unique_ptr<TBlock>& slot = m_Signals[name];
    // Re-adding the registered block under its own name must not destroy it.
    if (slot.get() != block) {
        // The slot must let go of the old block before reset, which would otherwise destroy it.
        std::unique_ptr<TBlock> former(slot.release());
        slot.reset(block);
        Release(name, std::move(former));
    }
    m_sCurrent = name;
}

void TDataManager::RemoveSignal(const std::string& name) {
    if (const auto it = m_Signals.find(name); it != m_Signals.end()) {
        std::unique_ptr<TBlock> former = std::move(it->second);
        m_Signals.erase(it);
        Release(name, std::move(former));
    }
    m_sCurrent = m_Signals.empty() ? std::string() : m_Signals.begin()->first;
}

void TDataManager::RenameSignal(const std::string& oldName, const std::string& newName) {
    const auto it = m_Signals.find(oldName);
    if (it == m_Signals.end())
        return;
    // Released before the erase, which would otherwise destroy the block. A different block
    // already under newName is displaced by AddSignal, so the watcher gets Released before
    // Renamed.
    TBlock* block = it->second.release();
    m_Signals.erase(it);
    AddSignal(block, newName);
    if (m_pWatcher != nullptr && oldName != newName)
        m_pWatcher->Renamed(oldName, newName);
}

void TDataManager::ResizeSignal(const std::string& name, int n) {
    Block* b = FindBlock(name);
    if (!b)
        return;
    Block resized(n);
    const int k = std::min(n, b->GetSize());
    // The last index is inclusive: k = 3 copies samples 0 to 2, and k = 0 would ask for an end of
    // -1.
    if (k > 0)
        resized.CopyFrom(*b, 0, k - 1, 0);
    resized.SetUnit(b->Unit());
    resized.Interval() = b->Interval();
    ReplaceBlock(name, resized);
}

std::string TDataManager::MakeUniqueName(const std::string& base) const {
    // Gaps are reused: with a_1 and a_3 registered, base a gives a_2.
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
