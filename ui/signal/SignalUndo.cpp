/*
 * Holds one step of undo for the registry's signals. Clear and Delete swap the samples out of the
 * registry into a private block and record kind and name; Undo puts them back or adds them as a
 * signal. The record is written last, so a missing signal or an exception leaves the former undo
 * intact.
 */
#include "ui/signal/SignalUndo.h"

#include "signal/Block.h"
#include "signal/DataManager.h"

namespace {

// Gives `to` the attributes of `from`, not its samples.
void CopyAttributes(const Block& from, Block& to) {
    to.Start() = from.Start();
    to.Interval() = from.Interval();
    to.Domain() = from.Domain();
    to.DoCheckRange() = from.DoCheckRange();
    to.SetUnit(from.Unit());
}

} // namespace

TSignalUndo::TSignalUndo() = default;
TSignalUndo::~TSignalUndo() = default;

bool TSignalUndo::Clear(TDataManager& registry, const std::string& name) {
    Block* b = registry.FindBlock(name);
    if (b == nullptr)
        return false;
    // An empty block to swap with, so the samples move without being copied.
    auto kept = std::make_unique<TBlock>(0, 1.0, "sec");
    Block& former = kept->GetBlock();
    former.Swap(*b);
    try {
        b->SetSize(former.GetSize());
    } catch (...) {
        // SetSize can run out of memory; swapping back returns the samples before the error goes
        // on.
        b->Swap(former);
        throw;
    }
    CopyAttributes(former, *b);
    m_eKind = TKind::ukClear;
    m_sName = name;
    m_pKept = std::move(kept);
    return true;
}

bool TSignalUndo::Delete(TDataManager& registry, const std::string& name) {
    Block* b = registry.FindBlock(name);
    if (b == nullptr)
        return false;
    auto kept = std::make_unique<TBlock>(0, 1.0, "sec");
    kept->GetBlock().Swap(*b);
    registry.RemoveSignal(name);
    m_eKind = TKind::ukDelete;
    m_sName = name;
    m_pKept = std::move(kept);
    return true;
}

std::string TSignalUndo::Undo(TDataManager& registry) {
    const TKind kind = m_eKind;
    // Emptied first: a second Undo finds nothing.
    m_eKind = TKind::ukNone;
    std::unique_ptr<TBlock> kept = std::move(m_pKept);
    if (kind == TKind::ukNone)
        return {};
    Block* b = registry.FindBlock(m_sName);
    if (kind == TKind::ukClear && b != nullptr && b->GetSize() == kept->GetBlock().GetSize()) {
        b->Swap(kept->GetBlock());
        // After the swap the kept block holds the signal's latest attributes, so a unit edited
        // since Clear survives.
        CopyAttributes(kept->GetBlock(), *b);
        registry.SetCurrent(m_sName);
        return m_sName;
    }
    std::string name = b == nullptr ? m_sName : registry.MakeUniqueName(m_sName);
    registry.AddSignal(kept.release(), name);
    return name;
}

std::string TSignalUndo::What() const {
    switch (m_eKind) {
    case TKind::ukClear:
        return "Clear Signal " + m_sName;
    case TKind::ukDelete:
        return "Delete " + m_sName;
    case TKind::ukNone:
        break;
    }
    return {};
}
