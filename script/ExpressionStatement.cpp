#include "script/ExpressionStatement.h"

#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"

#include <memory>
#include <unordered_map>

namespace {

// Parsed expressions of recent statements. The language has no loops, so
// scripts repeat statements line by line; a text parses to the same tree
// every time as long as the decimal separator is the same and it holds no
// sample reference (whose index is evaluated while parsing).
class TParsedExpressions {
public:
    TEvaluator& Get(const std::string& text) {
        if (text.size() > kMaxCachedLength || text.find('[') != std::string::npos) {
            m_pUncached = std::make_unique<TEvaluator>(text);
            return *m_pUncached;
        }
        std::string key = text;
        key += DecimalSeparator();
        auto found = m_Trees.find(key);
        if (found != m_Trees.end())
            return *found->second;
        auto evaluator = std::make_unique<TEvaluator>(text);
        if (m_Trees.size() >= kCapacity)
            m_Trees.clear();
        return *m_Trees.emplace(std::move(key), std::move(evaluator)).first->second;
    }

private:
    // At most this many trees of short texts are kept, so the cache stays
    // small whatever the script holds.
    static constexpr size_t kCapacity = 256;
    static constexpr size_t kMaxCachedLength = 256;
    std::unordered_map<std::string, std::unique_ptr<TEvaluator>> m_Trees;
    std::unique_ptr<TEvaluator> m_pUncached;
};

TParsedExpressions& ParsedExpressions() {
    static TParsedExpressions cache;
    return cache;
}

} // namespace

bool RunExpressionStatement(const std::string& statement, std::string& output,
                            std::string& variables) {
    size_t equals = statement.find('=');
    try {
        if (equals == std::string::npos) {
            TEvaluator& evaluator = ParsedExpressions().Get(statement);
            output += FormatG(evaluator.Evaluate(&variables));
            output += "\r\n";
            return true;
        }
        // The same as Evaluate(&variables), then the assignment and a second
        // save: the text between the two saves only matters when the
        // assignment fails, so only then is it written.
        TEvaluator& evaluator = ParsedExpressions().Get(statement.substr(equals + 1));
        evaluator.LoadVariables(variables);
        double value = evaluator.Evaluate();
        try {
            evaluator.SetVariable(statement.substr(0, equals), value);
        } catch (const MessageError&) {
            variables = evaluator.SaveVariables();
            throw;
        }
        variables = evaluator.SaveVariables();
        return true;
    } catch (const MessageError& error) {
        output += error.what();
        output += "\r\n";
        return false;
    }
}
