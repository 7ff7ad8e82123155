#pragma once
// The registry of named signals: an ordered map from name to TBlock plus the
// name of the current signal.
//
// Names are compared byte by byte as unsigned codes (case-sensitive; a proper
// prefix sorts first); every text, the empty one included, is a valid name.
// The registry owns the blocks it holds: RemoveSignal destroys one, and
// AddSignal destroys a block that it displaces under the same name. No
// operation fails: an unknown name gives null or does nothing.
//
// A watcher (signal/SignalWatcher.h), while one is set, is told before
// each change that goes through the registry, and takes the blocks the
// registry lets go of instead of their being destroyed. Whoever writes a
// registered block's samples or attributes in place asks WriteBlock for it
// first; FindBlock's block is for reading (and for writers of a block no
// watcher can see: a session without a history).
//
// A registry belongs to a session: only the thread running that session's
// work may call it.
#include <map>
#include <memory>
#include <string>

#include "signal/Block.h"
#include "signal/SignalWatcher.h"

class TDataManager {
public:
    TDataManager();
    TDataManager(const TDataManager&) = delete;
    TDataManager& operator=(const TDataManager&) = delete;
    ~TDataManager();

    // Destroys every block; the current name becomes "0" again.
    void Clear();

    TBlock* FindSignal(const std::string& name) const;
    Block* FindBlock(const std::string& name) const;
    // The block of `name` for a change in place of samples first .. last
    // (a negative last: to the end, whatever the domain) and of its
    // attributes, the watcher told first; null when not registered. The
    // range must lie within the block (an empty block: any range).
    Block* WriteBlock(const std::string& name, int first = 0, int last = -1);
    // The registered block of `name` takes the samples and attributes of
    // `fresh`, which is left empty; the former block goes to the watcher, or
    // is destroyed without one. Nothing when `name` is not registered.
    void ReplaceBlock(const std::string& name, Block& fresh);
    // The block of `name` (registered) takes `samples`, an array of its size
    // (signal/Samples.h), keeping its attributes; returns its former array,
    // which the caller then owns, or null when the watcher took it.
    double* ExchangeSamples(const std::string& name, double* samples);
    // The watcher told of the changes from now on; null for none.
    void SetWatcher(TSignalWatcher* watcher) { m_pWatcher = watcher; }
    TSignalWatcher* Watcher() const { return m_pWatcher; }
    // Takes ownership; replaces (and destroys) a block under the same name;
    // the name becomes current.
    void AddSignal(TBlock* block, const std::string& name);
    // Destroys the block of `name` if registered; the current name becomes the
    // first name in order, or the empty text.
    void RemoveSignal(const std::string& name);
    // Moves the block of oldName to newName (which becomes current); nothing
    // when oldName is not registered.
    void RenameSignal(const std::string& oldName, const std::string& newName);
    // Keeps the first min(n, old size) samples, the interval and the unit;
    // new samples are 0, start 0.0, domain dmTime. n >= 0. The samples go to
    // a new block, the former one is released; when that allocation throws,
    // the signal stays as it was.
    void ResizeSignal(const std::string& name, int n);
    // base + "_" + k for the smallest k >= 1 that is not registered.
    std::string MakeUniqueName(const std::string& base) const;
    // Every name in order, each followed by "\n".
    std::string GetNames() const;
    void SetCurrent(const std::string& name) { m_sCurrent = name; }
    const std::string& GetCurrent() const { return m_sCurrent; }

    // Read access to the entries in registry order, for listings.
    using SignalMap = std::map<std::string, std::unique_ptr<TBlock>>;
    const SignalMap& Signals() const { return m_Signals; }

private:
    // Hands a block the registry lets go of to the watcher (else it dies).
    void Release(const std::string& name, std::unique_ptr<TBlock> former);

    SignalMap m_Signals;
    std::string m_sCurrent;
    TSignalWatcher* m_pWatcher = nullptr;
};
