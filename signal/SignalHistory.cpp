/*
 * Records what each step changes in a signal registry and swaps it back and forth for undo and
 * redo. From Begin to Commit the registry reports to Writing, Released and Renamed, which consult
 * the step's TCover entries to keep former values once and append TChange records in order. Commit
 * moves the finished step onto m_Undo and drops old steps over the limit. Exchange reverses
 * itself, so the same records serve both directions: Move runs it backwards for undo, forwards for
 * redo, and hands the step to the other stack.
 */
#include "signal/SignalHistory.h"

#include "platform/MemoryBudget.h"
#include "signal/Block.h"
#include "signal/DataManager.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <new>
#include <set>
#include <utility>

namespace {

// The signal of `name` taken out of the registry, with its samples and
// attributes.
std::unique_ptr<TBlock> TakeOut(TDataManager& registry, const std::string& name) {
    // Swapping with an empty block moves the samples out without a copy; RemoveSignal then removes
    // only the empty one.
    auto out = std::make_unique<TBlock>(0, 1.0, "sec");
    out->GetBlock().Swap(registry.FindSignal(name)->GetBlock());
    registry.RemoveSignal(name);
    return out;
}

} // namespace

// One thing a step changed, as it is on the other side of the step from
// the registry: before the step while it is done, after it once undone.
struct TSignalHistory::TChange {
    enum class TKind { ckSignal, ckRange, ckSample, ckAttributes, ckRename };
    TChange(TKind k, std::string n, std::string t = {}, std::unique_ptr<TBlock> s = nullptr)
        : kind(k), name(std::move(n)), to(std::move(t)), signal(std::move(s)) {}
    TKind kind;
    std::string name;               // ckRename: the name on the other side
    std::string to;                 // ckRename: the name in the registry
    std::unique_ptr<TBlock> signal; // ckSignal: null for an absent signal
    BudgetVector<double> values;    // ckRange: the samples from index on
    int index = 0;                  // ckSample, ckRange
    double value = 0;               // ckSample
    double start = 0;               // ckAttributes
    double interval = 1;
    TDomain domain = dmTime;
    std::string unit;
};

// What a step kept of one signal (under its name of the moment): all of it
// (taken whole, or created by the step), or its attributes and the ranges
// kept, first to last index, apart and not adjacent.
struct TSignalHistory::TCover {
    bool whole = false;
    bool attributes = false;
    std::map<int, int> ranges;
};

// One recorded step. The changes stand in the order they happened, which Exchange relies on; names
// lets CoverOf and Commit tell a signal created during the step from one that existed before.
struct TSignalHistory::TStep {
    std::string what;
    std::set<std::string> names; // the registry's names at Begin
    std::map<std::string, TCover> cover;
    std::vector<TChange> changes;
    bool failed = false;
};

TSignalHistory::TSignalHistory(std::size_t budget) : m_Budget(budget) {}

TSignalHistory::~TSignalHistory() {
    // Otherwise the registry would keep a pointer to a destroyed watcher.
    StopWatching();
}

std::size_t TSignalHistory::Limit() const {
    return m_Budget != 0 ? m_Budget : SampleBudget() / 4;
}

std::size_t TSignalHistory::Bytes() const {
    std::size_t bytes = 0;
    for (const auto* stack : {&m_Undo, &m_Redo})
        for (const auto& step : *stack)
            for (const TChange& change : step->changes) {
                if (change.signal)
                    bytes += static_cast<std::size_t>(change.signal->GetBlock().GetSize()) *
                             sizeof(double);
                // Capacity, not size: a range extended by KeepRange can own more memory than it
                // fills.
                bytes += change.values.capacity() * sizeof(double);
            }
    return bytes;
}

void TSignalHistory::Begin(TDataManager& registry, std::string what) {
    StopWatching();
    m_iDropped = 0;
    m_bLost = false;
    m_pStep = std::make_unique<TStep>();
    m_pStep->what = std::move(what);
    for (const auto& [name, signal] : registry.Signals())
        m_pStep->names.insert(name);
    m_pRegistry = &registry;
    registry.SetWatcher(this);
}

void TSignalHistory::StopWatching() {
    if (m_pRegistry != nullptr && m_pRegistry->Watcher() == this)
        m_pRegistry->SetWatcher(nullptr);
    m_pRegistry = nullptr;
}

void TSignalHistory::Add(TChange change) {
    if (m_pStep)
        m_pStep->changes.push_back(std::move(change));
}

TSignalHistory::TCover& TSignalHistory::CoverOf(const std::string& name) {
    const auto [it, added] = m_pStep->cover.try_emplace(name);
    // A name unknown at Begin belongs to a signal the step created, which has no former samples:
    // whole makes Writing and Released keep nothing for it.
    if (added)
        it->second.whole = m_pStep->names.count(name) == 0;
    return it->second;
}

template <class Make> bool TSignalHistory::WithRoom(Make make) {
    // The copy may need room that older steps hold: they go first.
    for (;;) {
        // Each retry first drops something, so the loop ends. As make may run several times, it
        // must leave its target as it was when it throws.
        try {
            make();
            return true;
        } catch (const std::bad_alloc&) {
            if (!m_Redo.empty()) {
                m_Redo.clear();
            } else if (!m_Undo.empty()) {
                m_Undo.erase(m_Undo.begin());
                ++m_iDropped;
            } else {
                m_pStep->failed = true;
                return false;
            }
        }
    }
}

// Bypasses TCover, so keeping the same sample twice adds two changes; undoing from the last to the
// first still ends at the earliest value.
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

void TSignalHistory::KeepRange(const std::string& name, const Block& block, int first, int last) {
    const double* from = block.Data() + first;
    const double* to = block.Data() + last + 1;
    // A range that goes on from the last one kept (a loop writing sample by
    // sample) extends it.
    if (!m_pStep->changes.empty()) {
        // With index 10 and 5 values kept, a range starting at 15 continues it. The reference
        // stays valid through WithRoom, which removes older steps but no changes of the recording
        // one.
        TChange& previous = m_pStep->changes.back();
        if (previous.kind == TChange::TKind::ckRange && previous.name == name &&
            previous.index + static_cast<long long>(previous.values.size()) == first) {
            WithRoom([&] { previous.values.insert(previous.values.end(), from, to); });
            return;
        }
    }
    TChange change{TChange::TKind::ckRange, name, {}, nullptr};
    change.index = first;
    if (WithRoom([&] { change.values.assign(from, to); }))
        Add(std::move(change));
}

// Keeps those samples of first .. last that no earlier write of this step has kept. With 0..9 and
// 20..29 kept, a write of 5..24 keeps only 10..19, and the ranges then merge into 0..29.
void TSignalHistory::Writing(const std::string& name, const Block& block, int first, int last) {
    if (!m_pStep || m_pStep->failed)
        return;
    TCover& cover = CoverOf(name);
    if (cover.whole)
        return;
    if (!cover.attributes) {
        cover.attributes = true;
        KeepAttributes(*m_pRegistry, name);
    }
    // The parts of first .. last not kept yet.
    std::map<int, int>& ranges = cover.ranges;
    int from = first;
    // This finds the first range starting after first; only the one before it can contain first,
    // because the ranges are apart.
    auto it = ranges.upper_bound(first);
    if (it != ranges.begin() && std::prev(it)->second >= first)
        from = std::prev(it)->second + 1;
    while (from <= last && !m_pStep->failed) {
        const bool beyond = it == ranges.end() || it->first > last;
        const int gapEnd = beyond ? last : it->first - 1;
        if (gapEnd >= from)
            KeepRange(name, block, from, gapEnd);
        if (beyond)
            break;
        from = it->second + 1;
        ++it;
    }
    // first .. last joins the kept ranges, merged with those it meets.
    int a = first;
    int b = last;
    it = ranges.upper_bound(a);
    // The tests with a - 1 and b + 1 also join ranges that merely touch, so the map's ranges stay
    // apart and not adjacent.
    if (it != ranges.begin() && std::prev(it)->second >= a - 1) {
        --it;
        a = it->first;
        b = std::max(b, it->second);
        it = ranges.erase(it);
    }
    while (it != ranges.end() && it->first <= b + 1) {
        b = std::max(b, it->second);
        it = ranges.erase(it);
    }
    ranges[a] = b;
}

// Takes the block as it is now, including values this step wrote in it. Ranges kept earlier stay
// in the list: undo puts this block back first and then swaps those ranges into it.
void TSignalHistory::Released(const std::string& name, std::unique_ptr<TBlock> former) {
    if (!m_pStep || m_pStep->failed)
        return;
    TCover& cover = CoverOf(name);
    if (cover.whole)
        return;
    cover.whole = true;
    Add({TChange::TKind::ckSignal, name, {}, std::move(former)});
}

void TSignalHistory::Renamed(const std::string& from, const std::string& to) {
    if (!m_pStep || m_pStep->failed)
        return;
    // Copied, because the entry of from is overwritten below while its content goes on under to: a
    // later write to the renamed signal must find the ranges already kept.
    TCover moved = CoverOf(from);
    m_pStep->cover[to] = std::move(moved);
    // A signal made under the former name goes when the rename is undone.
    m_pStep->cover[from] = TCover{true, false, {}};
    Add({TChange::TKind::ckRename, from, to, nullptr});
}

bool TSignalHistory::Clear(TDataManager& registry, const std::string& name) {
    const Block* b = registry.FindBlock(name);
    if (b == nullptr)
        return false;
    // The new block gets its size and attributes before ReplaceBlock, which lets go of the one b
    // points at.
    Block zeros(b->GetSize());
    zeros.TakeAttributes(*b);
    registry.ReplaceBlock(name, zeros);
    return true;
}

bool TSignalHistory::Delete(TDataManager& registry, const std::string& name) {
    if (registry.FindSignal(name) == nullptr)
        return false;
    registry.RemoveSignal(name);
    return true;
}

bool TSignalHistory::Resize(TDataManager& registry, const std::string& name, int n) {
    if (registry.FindSignal(name) == nullptr)
        return false;
    registry.ResizeSignal(name, n);
    return true;
}

bool TSignalHistory::Rename(TDataManager& registry, const std::string& from,
                            const std::string& to) {
    if (registry.FindSignal(from) == nullptr)
        return false;
    registry.RenameSignal(from, to);
    return true;
}

bool TSignalHistory::Commit(TDataManager& registry) {
    StopWatching();
    std::unique_ptr<TStep> step = std::move(m_pStep);
    if (!step)
        return false;
    if (step->failed) {
        // Without this step an older one could not be undone right.
        m_Undo.clear();
        m_Redo.clear();
        m_bLost = true;
        return true;
    }
    for (const auto& entry : registry.Signals()) {
        const std::string& name = entry.first;
        const bool kept =
            std::any_of(step->changes.begin(), step->changes.end(),
                        [&](const TChange& c) { return c.name == name || c.to == name; });
        // Writing and Released add no change for a created signal, so this adds one without a
        // block. A signal both made and removed within the step is no longer in the registry and
        // needs none.
        if (!kept && step->names.count(name) == 0)
            step->changes.emplace_back(TChange::TKind::ckSignal, name);
    }
    if (step->changes.empty())
        return false;
    m_Redo.clear();
    m_Undo.push_back(std::move(step));
    while (Bytes() > Limit() && !m_Undo.empty()) {
        // The last one left is the step just pushed, so dropping it means that step alone is too
        // large. With a limit of 100 and three steps of 40, the total of 120 drops one step and
        // m_iDropped rises by 1.
        m_bLost = m_Undo.size() == 1;
        m_Undo.erase(m_Undo.begin());
        m_iDropped += m_bLost ? 0 : 1;
    }
    return true;
}

void TSignalHistory::Abandon() {
    StopWatching();
    m_pStep.reset();
}

std::string TSignalHistory::UndoName() const {
    return m_Undo.empty() ? std::string() : m_Undo.back()->what;
}

std::string TSignalHistory::RedoName() const {
    return m_Redo.empty() ? std::string() : m_Redo.back()->what;
}

// Swaps each change with the registry, leaving the change holding the other side. The order
// matters: if a sample went 1, 2, 3 and two ckSample changes hold 1 and 2, undo swaps in 2 and
// then 1, leaving them holding 2 and 3, and redo runs forwards to reach 3 again.
void TSignalHistory::Exchange(TDataManager& registry, TStep& step, bool backwards) {
    const auto count = step.changes.size();
    for (std::size_t i = 0; i < count; ++i) {
        TChange& change = step.changes[backwards ? count - 1 - i : i];
        switch (change.kind) {
        case TChange::TKind::ckSignal: {
            TBlock* current = registry.FindSignal(change.name);
            // Present on both sides, the blocks are swapped; present in the registry only, the
            // signal moves out; kept only, it moves in; absent on both, nothing happens.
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
        case TChange::TKind::ckRange:
            // A range that does not fit the block is skipped; the sum is taken in long long so
            // that it cannot overflow int.
            if (Block* b = registry.FindBlock(change.name);
                b != nullptr &&
                change.index + static_cast<long long>(change.values.size()) <= b->GetSize())
                std::swap_ranges(change.values.begin(), change.values.end(),
                                 b->Data() + change.index);
            break;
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
            // For A renamed to B the change holds name A and to B: undo renames B to A, and the
            // swapped names then make redo rename A to B.
            registry.RenameSignal(change.to, change.name);
            std::swap(change.name, change.to);
            break;
        }
    }
}

std::string TSignalHistory::Undo(TDataManager& registry) {
    // Watching stops first, or the changes Exchange makes through the registry would be reported
    // back to this history.
    Abandon();
    return Move(registry, m_Undo, m_Redo, true);
}

std::string TSignalHistory::Redo(TDataManager& registry) {
    Abandon();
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
    // Pushed at the back, so the step undone last is the first to be redone.
    to.push_back(std::move(step));
    return what;
}
