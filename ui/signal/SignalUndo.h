#pragma once
// The undo of the signal window's last Clear Signal or Delete: the signal's
// samples and attributes are kept aside (moved, not copied, so that undoing
// costs no second copy of a long recording) until the next Clear or Delete
// replaces them or Undo puts them back. Window thread only, with the session
// free.
#include <memory>
#include <string>

class TBlock;
class TDataManager;

class TSignalUndo {
public:
    TSignalUndo();
    ~TSignalUndo();
    TSignalUndo(const TSignalUndo&) = delete;
    TSignalUndo& operator=(const TSignalUndo&) = delete;

    // Sets every sample of `name` to 0, keeping the former ones. False when
    // there is no such signal.
    bool Clear(TDataManager& registry, const std::string& name);
    // Removes `name` from the registry, keeping it. False when there is none.
    bool Delete(TDataManager& registry, const std::string& name);
    // Puts the kept signal back: a cleared one gets its samples again (when
    // it still exists with the same size), a deleted one returns under its
    // name, or a new name when that is taken meanwhile. Returns the name
    // restored; empty when there was nothing to undo. The restored signal
    // becomes current.
    std::string Undo(TDataManager& registry);
    // What Undo would undo: "Clear Signal s", "Delete s"; empty when nothing.
    std::string What() const;

private:
    enum class TKind { ukNone, ukClear, ukDelete };
    TKind m_eKind = TKind::ukNone;
    std::string m_sName;
    std::unique_ptr<TBlock> m_pKept;
};
