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
// A registry belongs to a session: only the thread running that session's
// work may call it.
#include <map>
#include <memory>
#include <string>

#include "signal/Block.h"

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
    // new samples are 0, start 0.0, domain dmTime. n >= 0.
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
    SignalMap m_Signals;
    std::string m_sCurrent;
};
