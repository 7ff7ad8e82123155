// The expression executor against the parse tree on random expressions built
// from the tokens of the fuzz dictionary fuzz/formula_fuzz.dict: operands
// are its names, numbers and sample references, operations its operators
// and functions, in well-formed trees and, now and then, with an operand
// left out; every twentieth also on a long signal, on the thread pool against one
// thread. The expressions come from a fixed seed, so a failure repeats.
#include "tests/support/FormulaOracle.h"
#include "platform/Numbers.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Tokens {
    std::vector<std::string> operands;
    std::vector<std::string> operators;
    std::vector<std::string> functions; // "sin(" ...
};

Tokens DictionaryTokens() {
    Tokens tokens;
    std::istringstream lines(
        ReadFile(std::string(TONDRA_TEST_DATA) + "/../../fuzz/formula_fuzz.dict"));
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 3 || line.front() != '"' || line.back() != '"')
            continue;
        const std::string token = line.substr(1, line.size() - 2);
        if (token.size() == 1 && std::string("+-*/^").find(token) != std::string::npos)
            tokens.operators.push_back(token);
        else if (token.size() > 1 && token.back() == '(')
            tokens.functions.push_back(token);
        else if (token.find_first_of("() []") == std::string::npos || token.back() == ']')
            tokens.operands.push_back(token);
    }
    return tokens;
}

class ExpressionMaker {
public:
    ExpressionMaker(const Tokens& tokens, uint32_t seed) : m_Tokens(tokens), m_Random(seed) {}

    std::string Make(int depth) {
        const int choice = Below(depth <= 0 ? 1 : 10);
        switch (choice) {
        case 0:
            return Pick(m_Tokens.operands);
        case 1:
        case 2:
        case 3:
            return Make(depth - 1) + Pick(m_Tokens.operators) + Make(depth - 1);
        case 4:
        case 5:
            return Pick(m_Tokens.functions) + Make(depth - 1) + ")";
        case 6:
            return "(" + Make(depth - 1) + ")";
        case 7:
            return "-" + Make(depth - 1);
        case 8:
            return "[s:" + Make(depth - 1) + "]";
        default:
            // Malformed now and then: an operand left out.
            return Below(4) == 0 ? Pick(m_Tokens.operators) + Make(depth - 1)
                                 : Make(depth - 1) + Pick(m_Tokens.operators) + Make(depth - 1);
        }
    }

private:
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_Random); }
    const std::string& Pick(const std::vector<std::string>& from) {
        return from[static_cast<std::size_t>(Below(static_cast<int>(from.size())))];
    }

    const Tokens& m_Tokens;
    std::mt19937 m_Random;
};

TEST(FormulaOracle, StatementsAndBlocksGiveTheBitsOfTheTree) {
    SetDecimalSeparator('.');
    const Tokens tokens = DictionaryTokens();
    ASSERT_FALSE(tokens.operands.empty() || tokens.operators.empty() || tokens.functions.empty());
    ExpressionMaker maker(tokens, 20261221);
    for (int i = 0; i < 2000; ++i) {
        std::string expression = maker.Make(1 + i % 5);
        // Now and then a reference to the long signal, which the pool runs.
        if (i % 20 == 0)
            expression += "+[l:n+2]";
        const std::string difference = CompareWithStatements(expression, i % 7 == 0);
        ASSERT_EQ(difference, "") << "expression " << i;
        if (i % 20 == 0) {
            ASSERT_EQ(ComparePoolWithOneThread(expression, i % 7 == 0), "") << "expression " << i;
        }
    }
}

// Chains of operations with a uniform operand, which blocks run in one
// pass: each ending as the result or as an operand, with variables (q is
// unknown) and literals on either side, past a value that is not finite,
// longer than one pass holds.
TEST(FormulaOracle, ChainsGiveTheBitsOfTheTree) {
    SetDecimalSeparator('.');
    std::string longChain = "y";
    for (int k = 0; k < 20; ++k)
        longChain += k % 2 == 0 ? "*1.5" : "+0.1";
    for (const std::string expression :
         {"y*2+1", "2*y-1", "1-y*0.5", "-y*3+a", "abs(y)*q+b", "20*log10(abs(y)+1e-12)",
          "y*1e300*1e300", "(y*2+1)/(y*0.5-3)", "x*2+1+sin(n*0.5-a)", "1+y*2", "+y", "-(y-b)*z",
          longChain.c_str()})
        for (bool strict : {false, true}) {
            EXPECT_EQ(CompareWithStatements(expression, strict), "") << expression;
            EXPECT_EQ(ComparePoolWithOneThread(expression + "+[l:n]*0", strict), "") << expression;
        }
}

} // namespace
