#pragma once
// The undo history of the signals: each step (a function run from the
// signal window, a script run, Clear, Delete, a wave file loaded, an edit of
// a signal's properties or of one sample) keeps what it changed as it was
// before, so that Undo puts it back and Redo brings the change again, any
// number of steps in turn.
//
// While a step records, the history watches the registry (signal/
// SignalWatcher.h) and keeps what the step changes as it changes, copying
// no more than the change itself writes: a block the registry lets go of
// (replaced by a function's output computed aside, resized, cleared,
// removed) is taken whole without a copy; a range written in place keeps
// the former values of that range only (the first write of each sample per
// step), with the signal's attributes; a signal the step creates is kept as
// absent, and a signal already taken whole or created needs nothing more.
// KeepSample and KeepAttributes keep one sample and the attributes before
// a change that the registry does not see.
// Undo and Redo exchange what is kept with what the registry holds, moving
// blocks and swapping ranges, never copying a block.
//
// The kept samples count against the memory budget like any others, a
// block taken whole with its bytes (it would otherwise have been freed);
// the history holds at most a share of the budget (a quarter, unless
// given), dropping its oldest steps to keep within it. A step whose kept
// ranges find no memory empties the history (an older step could no longer be
// undone right).
//
// A history works on one registry: only the thread running that session's
// work may call it. Between Begin and Commit (or Abandon) the registry
// calls it on the thread that changes the signals, which declares a range
// before it writes the range on several threads: the history is not
// thread-safe, and no other thread may call it then.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "signal/SignalWatcher.h"

class Block;
class TBlock;
class TDataManager;

class TSignalHistory : private TSignalWatcher {
public:
    // `budget`: the bytes the kept samples may take; 0 for a quarter of the
    // sample budget as it stands at each step.
    explicit TSignalHistory(std::size_t budget = 0);
    ~TSignalHistory() override;
    TSignalHistory(const TSignalHistory&) = delete;
    TSignalHistory& operator=(const TSignalHistory&) = delete;

    // Starts recording a step called `what` ("Exec Fill") on `registry`,
    // watching it until Commit or Abandon.
    void Begin(TDataManager& registry, std::string what);
    // Before a change the registry does not see: one sample of signal
    // `name`; its start, interval, unit and domain.
    void KeepSample(const TDataManager& registry, const std::string& name, int index);
    void KeepAttributes(const TDataManager& registry, const std::string& name);
    // Changes made through the registry, so that a step keeps the former
    // signal without a copy: every sample 0; the signal removed; n samples
    // (TDataManager::ResizeSignal); a new name (`to` must be free). False,
    // changing nothing, when there is no signal `name` (or `from`).
    bool Clear(TDataManager& registry, const std::string& name);
    bool Delete(TDataManager& registry, const std::string& name);
    bool Resize(TDataManager& registry, const std::string& name, int n);
    bool Rename(TDataManager& registry, const std::string& from, const std::string& to);
    // Ends the step after its change: the signals created since Begin are
    // kept as absent, the redo steps go, and the oldest steps are dropped
    // while the history holds more than its share of the budget. False when
    // the step changed nothing, so that there is no step to undo.
    bool Commit(TDataManager& registry);
    // The change did not happen (a function that failed leaves the signals
    // as they were): the step is dropped, the history stays.
    void Abandon();

    bool CanUndo() const { return !m_Undo.empty(); }
    bool CanRedo() const { return !m_Redo.empty(); }
    // What Undo and Redo would do: the step's name; empty when nothing.
    std::string UndoName() const;
    std::string RedoName() const;
    // Puts the last step's signals back as they were before it, or brings
    // the last undone step again; returns the step's name (empty when there
    // was none). A step still recording (a run that never ended it) is
    // dropped.
    std::string Undo(TDataManager& registry);
    std::string Redo(TDataManager& registry);

    // What the last step had to give up: the number of oldest steps
    // dropped, and whether the step itself could not be kept (no memory
    // for it, or larger than the history's share alone).
    int DroppedSteps() const { return m_iDropped; }
    bool StepLost() const { return m_bLost; }
    std::size_t Steps() const { return m_Undo.size(); }
    // The bytes of samples the history holds.
    std::size_t Bytes() const;

private:
    struct TChange;
    struct TCover;
    struct TStep;
    std::size_t Limit() const;
    void Add(TChange change);
    // What the step kept of signal `name` so far.
    TCover& CoverOf(const std::string& name);
    // Runs `make`, which allocates what a change keeps; when memory runs out
    // the redo steps go, then the oldest steps, and `make` is tried again;
    // false, the step failed, when none is left.
    template <class Make> bool WithRoom(Make make);
    // Keeps the former values of samples first .. last of `name`.
    void KeepRange(const std::string& name, const Block& block, int first, int last);
    void Writing(const std::string& name, const Block& block, int first, int last) override;
    void Released(const std::string& name, std::unique_ptr<TBlock> former) override;
    void Renamed(const std::string& from, const std::string& to) override;
    // Stops watching the registry of the step.
    void StopWatching();
    // Exchanges a step's changes with the registry, last change first
    // (undo) or first change first (redo).
    static void Exchange(TDataManager& registry, TStep& step, bool backwards);
    // Takes the last step of `from` back (undo) or again, onto `to`; its
    // name, or empty when `from` has none.
    static std::string Move(TDataManager& registry, std::vector<std::unique_ptr<TStep>>& from,
                            std::vector<std::unique_ptr<TStep>>& to, bool undo);

    std::size_t m_Budget;
    std::vector<std::unique_ptr<TStep>> m_Undo; // oldest first
    std::vector<std::unique_ptr<TStep>> m_Redo; // next to redo last
    std::unique_ptr<TStep> m_pStep;             // being recorded
    TDataManager* m_pRegistry = nullptr;        // watched while recording
    int m_iDropped = 0;
    bool m_bLost = false;
};
