#pragma once
// What a registry (signal/DataManager.h) tells the one watcher it may have
// before its signals change: the undo history records a step this way,
// keeping exactly what the step changes at the time it changes.
//
// The registry calls the watcher on the thread that changes it (the thread
// running the session's work) and before the change; a writer that fills a
// range on several threads declares the range on its own thread before the
// parallel writes start, so a watcher need not be thread-safe. A watcher
// may not call back into the registry from these calls.
#include <memory>
#include <string>

class Block;
class TBlock;

class TSignalWatcher {
public:
    virtual ~TSignalWatcher() = default;
    // Samples first .. last (0 <= first <= last < size) of the registered
    // signal `name`, held by `block`, and its start, interval, unit and
    // domain are about to change in place.
    virtual void Writing(const std::string& name, const Block& block, int first, int last) = 0;
    // The registry lets go of the block of `name` (replaced by another
    // block, resized into a new one, or removed): the watcher takes it,
    // samples and attributes, in place of its being destroyed.
    virtual void Released(const std::string& name, std::unique_ptr<TBlock> former) = 0;
    // The block of `from` now goes by `to` (a former block of `to` was
    // released first).
    virtual void Renamed(const std::string& from, const std::string& to) = 0;

protected:
    TSignalWatcher() = default;
    TSignalWatcher(const TSignalWatcher&) = default;
    TSignalWatcher& operator=(const TSignalWatcher&) = default;
};
