#pragma once
// The base of every library function: a script name, a one-line description,
// typed parameters kept by name, and Execute.
//
// A function never owns signals: its "ptStr" parameters name signals of the
// registry, which Execute looks up each time. Execute does not throw for
// anything a user can give; it returns false and leaves the reason in
// GetMessage(), which keeps the text of the last failure until the next one.
// Parameter values persist between calls (script and signal window share
// them).
//
// A function belongs to the function registry of one session and works on
// that session's run state: only the thread running the session's work may
// call it.
#include <map>
#include <memory>
#include <string>

#include "func/Parameter.h"

class Block;
class TBlock;
class TRunControl;
struct TRunState;

class TFuncBase {
public:
    using ParamMap = std::map<std::string, std::unique_ptr<TParameter>>;

    virtual ~TFuncBase() = default;
    TFuncBase(const TFuncBase&) = delete;
    TFuncBase& operator=(const TFuncBase&) = delete;

    virtual std::string GetName() const { return m_sName; }
    virtual std::string GetMessage() const { return m_sMessage; }
    virtual std::string GetDescription() const { return m_sDescription; }
    virtual int GetParamCount() const { return static_cast<int>(m_Params.size()); }
    // Null when the function has no parameter of that name.
    virtual TParameter* GetParam(const std::string& name) const;
    // Assigns by name with FromText (signal window path). An unknown name
    // shows "Can not assign <name> value <text>" in a message box.
    virtual void SetParam(const std::string& name, const std::string& text);
    // Assigns by position (script path) and returns the parameter's name. A
    // ptDbl text is an expression, evaluated against the session's variables;
    // evaluator errors propagate. No parameter at that position throws
    // MessageError "Can't assign <text> to parameter <index + 1>, function
    // <name>".
    virtual std::string SetParamAt(int index, const std::string& text);
    virtual bool Execute() = 0;

    // The parameters in name order, for listing.
    const ParamMap& Params() const { return m_Params; }

    // The run state the function works on; set once by its registry.
    void AttachState(TRunState& state) { m_pState = &state; }

protected:
    TFuncBase(std::string name, std::string description);

    TRunState& State() const;
    // The run control of the session, for the long operations.
    TRunControl& Control() const;

    // Creates a parameter with its default value and script position.
    void AddParam(const std::string& name, const char* value, int index);
    void AddParam(const std::string& name, int32_t value, int index);
    void AddParam(const std::string& name, double value, int index);

    // The block of the signal named by the ptStr parameter `param`, or null
    // with "Signal not found: <name>" as message; for reading.
    const Block* ResolveSignal(const std::string& param);
    // The block of the signal named by `param`, resolved before, for a change
    // in place of samples first .. last (a negative last: to the end) and of
    // its attributes: the registry's watcher is told first (the undo history
    // keeps that range), so the range is declared here, on the run's thread,
    // before any write, also one that runs on the pool.
    Block& WriteSignal(const std::string& param, int first = 0, int last = -1);
    // True when n is a power of two (1 included); otherwise the message
    // "Signal size is not 2^M <n>".
    bool CheckPowerOfTwo(int n);
    // Normalises the "first" and "last" parameters against `size` and stores
    // them back: first lands in 0 .. size-1 (0 when outside), a positive last
    // is held below size, a last of 0 or below stays (negative: to the end).
    void GetRange(int& first, int& last, int size);
    // Makes the signal named by `param` hold `computed` (its samples, start,
    // interval and unit): a registered signal of the same size keeps its
    // domain and range check, one of another size takes the computed block
    // whole (the former block is released: TDataManager::ReplaceBlock); a
    // missing one is registered (under a fresh name made from
    // `param` when the text is empty, which is stored back). Takes no memory
    // from the budget, so an output computed aside is installed whole once
    // every output of a call exists.
    void InstallOutput(const std::string& param, std::unique_ptr<TBlock> computed);
    // The body of the one-signal transforms: resolves "target" and applies
    // the block operation to it.
    bool TransformTarget(Block& (Block::*operation)());

    std::string m_sMessage;

private:
    TRunState* m_pState = nullptr;
    ParamMap m_Params;
    std::string m_sName;
    std::string m_sDescription;
};

// Base of the functions that combine a source signal into a target signal
// sample by sample.
class TFuncTwoBlocks : public TFuncBase {
protected:
    using TFuncBase::TFuncBase;

    // Resolves "target" and "source" (both lookups run, so with both missing
    // the message names the source). When the sizes differ, `source` points
    // to `temp`, a block of the target's size holding the first samples of
    // the source and zeros after them; when either size is then 0 the call
    // fails with "Signal is empty.".
    bool GetTwoBlocks(const Block*& target, const Block*& source, std::unique_ptr<Block>& temp);
    // The body of the two-signal arithmetic: GetTwoBlocks, then the block
    // operation on the target with the (fitted) source.
    bool CombineBlocks(Block& (Block::*operation)(const Block&));
};

// The last index of a range whose given last index is `last` (below the
// block's size), by the block's own rule for a negative last: the end, or
// the end of the first half of a power spectrum; -1 for an empty block.
int ResolvedLast(const Block& block, int last);
