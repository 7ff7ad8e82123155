/*
 * Gives the library functions their parameters, signal access and failure messages. Callers fill
 * the parameters by name or position; Execute then turns signal names into blocks with
 * ResolveSignal and declares each change through WriteSignal. All access to signals goes through
 * the attached run state, so a function has to be attached before it runs.
 */
#include "func/FuncBase.h"

#include <algorithm>
#include <utility>

#include "eval/Evaluator.h"
#include "eval/RunState.h"
#include "platform/Assert.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "platform/UserInterface.h"

TFuncBase::TFuncBase(std::string name, std::string description)
    : m_sName(std::move(name)), m_sDescription(std::move(description)) {}

TRunState& TFuncBase::State() const {
    // The registry attaches the state after construction, so a constructor must not call this.
    TONDRA_ASSERT(m_pState != nullptr);
    return *m_pState;
}

TRunControl& TFuncBase::Control() const {
    return State().Control;
}

TParameter* TFuncBase::GetParam(const std::string& name) const {
    const auto it = m_Params.find(name);
    return it == m_Params.end() ? nullptr : it->second.get();
}

void TFuncBase::SetParam(const std::string& name, const std::string& text) {
    TParameter* param = GetParam(name);
    if (param == nullptr) {
        UserInterface().ShowMessage("Can not assign " + name + " value " + text, "Tondra");
        return;
    }
    param->FromText(text);
}

std::string TFuncBase::SetParamAt(int index, const std::string& text) {
    // The map is ordered by name, so a position has to be searched for.
    for (const auto& [name, param] : m_Params) {
        if (param->Index() != index)
            continue;
        // Only a ptDbl text is evaluated. "2*50" gives 100 here, but 2 for a ptInt, whose
        // conversion stops at the first character that is no digit.
        if (param->Type() == ptDbl)
            param->SetDbl(EvaluateText(State(), text));
        else
            param->FromText(text);
        return name;
    }
    throw MessageError(Format("Can't assign %s to parameter %i, function %s", text.c_str(),
                              index + 1, m_sName.c_str()));
}

void TFuncBase::AddParam(const std::string& name, const char* value, int index) {
    m_Params[name] = std::make_unique<TParameter>(std::string(value), index);
}

void TFuncBase::AddParam(const std::string& name, int32_t value, int index) {
    m_Params[name] = std::make_unique<TParameter>(value, index);
}

void TFuncBase::AddParam(const std::string& name, double value, int index) {
    m_Params[name] = std::make_unique<TParameter>(value, index);
}

const Block* TFuncBase::ResolveSignal(const std::string& param) {
    const TParameter* p = GetParam(param);
    // A parameter the function never declared is a programming error, while a signal that doesn't
    // exist is a user error and gets a message.
    TONDRA_ASSERT(p != nullptr);
    const std::string& name = p->GetStr();
    const Block* block = State().DataManager.FindBlock(name);
    if (block == nullptr)
        m_sMessage = "Signal not found: " + name;
    return block;
}

Block& TFuncBase::WriteSignal(const std::string& param, int first, int last) {
    Block* block = State().DataManager.WriteBlock(GetParam(param)->GetStr(), first, last);
    TONDRA_ASSERT(block != nullptr);
    return *block;
}

bool TFuncBase::CheckPowerOfTwo(int n) {
    // The wide type keeps the doubling from overflowing for an n near the int limit. For 12 the
    // loop stops at 16, which differs, so the check fails; 0 and negative sizes fail against the
    // starting 1.
    long long power = 1;
    while (power < n)
        power *= 2;
    if (power == n)
        return true;
    m_sMessage = "Signal size is not 2^M " + std::to_string(n);
    return false;
}

void TFuncBase::GetRange(int& first, int& last, int size) {
    TParameter* pFirst = GetParam("first");
    TParameter* pLast = GetParam("last");
    first = pFirst->GetInt();
    last = pLast->GetInt();
    // The swap must precede the clipping. For size 100, first 120 and last 30 become 30 and 120,
    // then 30 and 99; clipping first would turn 120 into 0.
    if (last > 0 && first > last)
        std::swap(first, last);
    if (first < 0 || first >= size)
        first = 0;
    if (last > 0 && last >= size)
        last = size - 1;
    pLast->SetInt(last);
    pFirst->SetInt(first);
}

void TFuncBase::InstallOutput(const std::string& param, std::unique_ptr<TBlock> computed) {
    Block& fresh = computed->GetBlock();
    if (const Block* block = ResolveSignal(param)) {
        if (block->GetSize() == fresh.GetSize()) {
            fresh.Domain() = block->Domain();
            fresh.DoCheckRange() = block->DoCheckRange();
        }
        State().DataManager.ReplaceBlock(GetParam(param)->GetStr(), fresh);
        return;
    }
    // The failed lookup left "Signal not found" behind, but a missing output is no failure here.
    m_sMessage.clear();
    TParameter* p = GetParam(param);
    std::string name = p->GetStr();
    if (name.empty()) {
        name = State().DataManager.MakeUniqueName(param);
        p->SetStr(name);
    }
    State().DataManager.AddSignal(computed.release(), name);
}

bool TFuncBase::TransformTarget(Block& (Block::*operation)()) {
    if (ResolveSignal("target") == nullptr)
        return false;
    (WriteSignal("target").*operation)();
    return true;
}

bool TFuncTwoBlocks::GetTwoBlocks(const Block*& target, const Block*& source,
                                  std::unique_ptr<Block>& temp) {
    target = ResolveSignal("target");
    source = ResolveSignal("source");
    if (target == nullptr || source == nullptr)
        return false;
    const int t = target->GetSize();
    const int s = source->GetSize();
    if (t == s)
        return true;
    // Two empty signals have already passed as equal in size, so 0 here means that exactly one is
    // empty.
    const int n = std::min(t, s);
    if (n == 0) {
        m_sMessage = "Signal is empty.";
        return false;
    }
    temp = std::make_unique<Block>(t);
    // With a target of 8 and a source of 5, samples 0 .. 4 are copied and 5 .. 7 stay zero. With
    // the sizes exchanged, the first 5 of 8 are taken.
    temp->CopyFrom(*source, 0, n - 1, 0);
    source = temp.get();
    return true;
}

bool TFuncTwoBlocks::CombineBlocks(Block& (Block::*operation)(const Block&)) {
    const Block* target = nullptr;
    const Block* source = nullptr;
    // Has to outlive the operation below, because source may point into it.
    std::unique_ptr<Block> temp;
    if (!GetTwoBlocks(target, source, temp))
        return false;
    (WriteSignal("target").*operation)(*source);
    return true;
}

int ResolvedLast(const Block& block, int last) {
    // The -1 lies below any valid first index, so callers see an empty range.
    if (block.GetSize() == 0)
        return -1;
    int first = 0;
    block.NormalizeRange(first, last);
    return last;
}
