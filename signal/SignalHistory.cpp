#include "signal/SignalHistory.h"

#include "platform/MemoryBudget.h"
#include "signal/Block.h"
#include "signal/DataManager.h"

#include <algorithm>
#include <new>
#include <set>
#include <utility>

namespace {

std::unique_ptr<TBlock> EmptySignal() {
    return std::make_unique<TBlock>(0, 1.0, "sec");
}

// The signal of `name` taken out of the registry, with its samples and
// attributes.
std::unique_ptr<TBlock> TakeOut(TDataManager& registry, const std::string& name) {
    auto out = EmptySignal();
    out->GetBlock().Swap(registry.FindSignal(name)->GetBlock());
    registry.RemoveSignal(name);
    return out;
}

void CopyAttributes(const Block& from, Block& to) {
    to.Start() = from.Start();
    to.Interval() = from.Interval();
    to.Domain() = from.Domain();
    to.DoCheckRange() = from.DoCheckRange();
    to.SetUnit(from.Unit());
}

// The block's samples and attributes moved into a signal kept aside, the
// block left with n zero samples; as it was when memory runs out.
std::unique_ptr<TBlock> SetAside(Block& b, int n) {
    auto kept = EmptySignal();
    Block& former = kept->GetBlock();
    former.Swap(b);
    try {
        b.SetSize(n);
    } catch (...) {
        b.Swap(former);
        throw;
    }
    return kept;
}

} // namespace

// One thing a step changed, as it is on the other side of the step from
// the registry: before the step while it is done, after it once undone.
struct TSignalHistory::TChange {
    enum class TKind { ckSignal, ckSample, ckAttributes, ckRename };
    TChange(TKind k, std::string n, std::string t = {}, std::unique_ptr<TBlock> s = nullptr)
        : kind(k), name(std::move(n)), to(std::move(t)), signal(std::move(s)) {}
    TKind kind;
    std::string name;               // ckRename: the name on the other side
    std::string to;                 // ckRename: the name in the registry
    std::unique_ptr<TBlock> signal; // ckSignal: null for an absent signal
    int index = 0;                  // ckSample
    double value = 0;               // ckSample
    double start = 0;               // ckAttributes
    double interval = 1;
    TDomain domain = dmTime;
    std::string unit;
};

struct TSignalHistory::TStep {
    std::string what;
    std::set<std::string> names; // the registry's names at Begin
    std::vector<TChange> changes;
    bool failed = false;
};

TSignalHistory::TSignalHistory(std::size_t budget) : m_Budget(budget) {}
TSignalHistory::~TSignalHistory() = default;

std::size_t TSignalHistory::Limit() const {
    return m_Budget != 0 ? m_Budget : SampleBudget() / 4;
}

std::size_t TSignalHistory::Bytes() const {
    std::size_t bytes = 0;
    for (const auto* stack : {&m_Undo, &m_Redo})
        for (const auto& step : *stack)
            for (const TChange& change : step->changes)
                if (change.signal)
                    bytes += static_cast<std::size_t>(change.signal->GetBlock().GetSize()) *
                             sizeof(double);
    return bytes;
}

void TSignalHistory::Begin(const TDataManager& registry, std::string what) {
    m_iDropped = 0;
    m_bLost = false;
    m_pStep = std::make_unique<TStep>();
    m_pStep->what = std::move(what);
    for (const auto& [name, signal] : registry.Signals())
        m_pStep->names.insert(name);
}

void TSignalHistory::Add(TChange change) {
    if (m_pStep)
        m_pStep->changes.push_back(std::move(change));
}

void TSignalHistory::Keep(const TDataManager& registry, const std::string& name) {
    if (!m_pStep || m_pStep->failed)
        return;
    for (const TChange& change : m_pStep->changes)
        if (change.kind == TChange::TKind::ckSignal && change.name == name)
            return;
    TChange change{TChange::TKind::ckSignal, name, {}, nullptr};
    if (const Block* b = registry.FindBlock(name)) {
        // The copy may need room that older steps hold: they go first.
        for (;;) {
            try {
                change.signal = std::make_unique<TBlock>(0, 1.0, "sec");
                Block copy(*b);
                change.signal->GetBlock().Swap(copy);
                CopyAttributes(*b, change.signal->GetBlock());
                break;
            } catch (const std::bad_alloc&) {
                change.signal.reset();
                if (!m_Redo.empty()) {
                    m_Redo.clear();
                } else if (!m_Undo.empty()) {
                    m_Undo.erase(m_Undo.begin());
                    ++m_iDropped;
                } else {
                    m_pStep->failed = true;
                    return;
                }
            }
        }
    }
    Add(std::move(change));
}

void TSignalHistory::KeepSample(const TDataManager& registry, const std::string& name, int index) {
    const Block* b = registry.FindBlock(name);
    if (b == nullptr || index < 0 || index >= b->GetSize())
        return;
    TChange change{TChange::TKind::ckSample, name, {}, nullptr};
    change.index = index;
    change.value = b->At(index);
    Add(std::move(change));
}

void TSignalHistory::KeepAttributes(const TDataManager& registry, const std::string& name) {
    const Block* b = registry.FindBlock(name);
    if (b == nullptr)
        return;
    TChange change{TChange::TKind::ckAttributes, name, {}, nullptr};
    change.start = b->Start();
    change.interval = b->Interval();
    change.domain = b->Domain();
    change.unit = b->Unit();
    Add(std::move(change));
}

bool TSignalHistory::Clear(TDataManager& registry, const std::string& name) {
    Block* b = registry.FindBlock(name);
    if (b == nullptr)
        return false;
    auto kept = SetAside(*b, b->GetSize());
    CopyAttributes(kept->GetBlock(), *b);
    Add({TChange::TKind::ckSignal, name, {}, std::move(kept)});
    return true;
}

bool TSignalHistory::Delete(TDataManager& registry, const std::string& name) {
    if (registry.FindSignal(name) == nullptr)
        return false;
    Add({TChange::TKind::ckSignal, name, {}, TakeOut(registry, name)});
    return true;
}

bool TSignalHistory::Resize(TDataManager& registry, const std::string& name, int n) {
    Block* b = registry.FindBlock(name);
    if (b == nullptr)
        return false;
    auto kept = SetAside(*b, n);
    const Block& former = kept->GetBlock();
    const int k = std::min(n, former.GetSize());
    std::copy(former.Data(), former.Data() + k, b->Data());
    b->SetUnit(former.Unit());
    b->Interval() = former.Interval();
    Add({TChange::TKind::ckSignal, name, {}, std::move(kept)});
    return true;
}

bool TSignalHistory::Rename(TDataManager& registry, const std::string& from,
                            const std::string& to) {
    if (registry.FindSignal(from) == nullptr)
        return false;
    registry.RenameSignal(from, to);
    Add({TChange::TKind::ckRename, from, to, nullptr});
    return true;
}

void TSignalHistory::Commit(TDataManager& registry) {
    std::unique_ptr<TStep> step = std::move(m_pStep);
    if (!step)
        return;
    if (step->failed) {
        // Without this step an older one could not be undone right.
        m_Undo.clear();
        m_Redo.clear();
        m_bLost = true;
        return;
    }
    for (const auto& entry : registry.Signals()) {
        const std::string& name = entry.first;
        const bool kept =
            std::any_of(step->changes.begin(), step->changes.end(),
                        [&](const TChange& c) { return c.name == name || c.to == name; });
        if (!kept && step->names.count(name) == 0)
            step->changes.emplace_back(TChange::TKind::ckSignal, name);
    }
    if (step->changes.empty())
        return;
    m_Redo.clear();
    m_Undo.push_back(std::move(step));
    while (Bytes() > Limit() && !m_Undo.empty()) {
        m_bLost = m_Undo.size() == 1;
        m_Undo.erase(m_Undo.begin());
        m_iDropped += m_bLost ? 0 : 1;
    }
}

void TSignalHistory::Abandon() {
    m_pStep.reset();
}

std::string TSignalHistory::UndoName() const {
    return m_Undo.empty() ? std::string() : m_Undo.back()->what;
}

std::string TSignalHistory::RedoName() const {
    return m_Redo.empty() ? std::string() : m_Redo.back()->what;
}

void TSignalHistory::Exchange(TDataManager& registry, TStep& step, bool backwards) {
    const auto count = step.changes.size();
    for (std::size_t i = 0; i < count; ++i) {
        TChange& change = step.changes[backwards ? count - 1 - i : i];
        switch (change.kind) {
        case TChange::TKind::ckSignal: {
            TBlock* current = registry.FindSignal(change.name);
            if (current != nullptr && change.signal) {
                current->GetBlock().Swap(change.signal->GetBlock());
                registry.SetCurrent(change.name);
            } else if (current != nullptr) {
                change.signal = TakeOut(registry, change.name);
            } else if (change.signal) {
                registry.AddSignal(change.signal.release(), change.name);
            }
            break;
        }
        case TChange::TKind::ckSample:
            if (Block* b = registry.FindBlock(change.name);
                b != nullptr && change.index < b->GetSize())
                std::swap(b->At(change.index), change.value);
            break;
        case TChange::TKind::ckAttributes:
            if (Block* b = registry.FindBlock(change.name)) {
                std::swap(b->Start(), change.start);
                std::swap(b->Interval(), change.interval);
                std::swap(b->Domain(), change.domain);
                std::string unit = b->Unit();
                b->SetUnit(change.unit);
                change.unit = std::move(unit);
            }
            break;
        case TChange::TKind::ckRename:
            registry.RenameSignal(change.to, change.name);
            std::swap(change.name, change.to);
            break;
        }
    }
}

std::string TSignalHistory::Undo(TDataManager& registry) {
    return Move(registry, m_Undo, m_Redo, true);
}

std::string TSignalHistory::Redo(TDataManager& registry) {
    return Move(registry, m_Redo, m_Undo, false);
}

std::string TSignalHistory::Move(TDataManager& registry, std::vector<std::unique_ptr<TStep>>& from,
                                 std::vector<std::unique_ptr<TStep>>& to, bool undo) {
    if (from.empty())
        return {};
    std::unique_ptr<TStep> step = std::move(from.back());
    from.pop_back();
    Exchange(registry, *step, undo);
    std::string what = step->what;
    to.push_back(std::move(step));
    return what;
}
