/*
 * Looks an evaluator up by its text plus the decimal separator, and parses only when none is kept.
 */
#include "script/ParsedExpressions.h"

#include "platform/Numbers.h"

TEvaluator& TParsedExpressions::Get(const std::string& text) {
    if (text.size() > kMaxCachedLength || text.find('[') != std::string::npos) {
        // Destroys the previous uncached evaluator, ending any reference to it.
        m_pUncached = std::make_unique<TEvaluator>(m_State, text);
        return *m_pUncached;
    }
    std::string key = text;
    key += DecimalSeparator();
    auto found = m_Trees.find(key);
    if (found != m_Trees.end())
        return *found->second;
    auto evaluator = std::make_unique<TEvaluator>(m_State, text);
    // Emptying the map also ends the references returned earlier for its texts.
    if (m_Trees.size() >= kCapacity)
        m_Trees.clear();
    return *m_Trees.emplace(std::move(key), std::move(evaluator)).first->second;
}

void TParsedExpressions::Clear() {
    m_Trees.clear();
    m_pUncached.reset();
}
