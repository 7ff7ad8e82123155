#pragma once
// Parsed expressions of recent statements. The language has no loops, so
// scripts repeat statements line by line; a text parses to the same tree
// every time as long as the decimal separator is the same and it holds no
// sample reference (whose index is evaluated while parsing). Each session
// keeps its own, bound to its run state; only the thread running the
// session's work may use it.
#include <memory>
#include <string>
#include <unordered_map>

#include "eval/Evaluator.h"

struct TRunState;

class TParsedExpressions {
public:
    explicit TParsedExpressions(TRunState& state) : m_State(state) {}

    // The tree of `text`, parsed now or kept from before; throws
    // MessageError on a parse error.
    TEvaluator& Get(const std::string& text);
    void Clear();

private:
    // At most this many trees of short texts are kept, so the cache stays
    // small whatever the script holds.
    static constexpr size_t kCapacity = 256;
    static constexpr size_t kMaxCachedLength = 256;

    TRunState& m_State;
    std::unordered_map<std::string, std::unique_ptr<TEvaluator>> m_Trees;
    std::unique_ptr<TEvaluator> m_pUncached;
};
