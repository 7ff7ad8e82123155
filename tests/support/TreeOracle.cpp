/*
 * Computes one statement's value straight from its parse tree, as a reference for another
 * evaluator. Parsing and evaluation overlap: when the parser meets a sample reference, the binder
 * parses and walks the index expression at once and stores the result, so index side effects on
 * the run state come before those of the main walk. The main walk then keeps its own stacks of
 * nodes and values, asks the binder for samples, and leaves one extended-precision value that is
 * rounded to double at the end.
 */
#include "tests/support/TreeOracle.h"

#include "eval/Evaluator.h"
#include "eval/NodeReader.h"
#include "eval/NodeRules.h"
#include "eval/Random.h"
#include "eval/RunState.h"
#include "eval/SampleReference.h"
#include "eval/VariableTable.h"
#include "platform/Assert.h"
#include "signal/Block.h"

#include <memory>
#include <vector>

namespace {

class TTreeBinder;
// Declared ahead because the two call each other: the binder walks index expressions, and the walk
// reads samples through the binder.
long double Walk(TRunState& state, const TNode& root, const TTreeBinder& binder);

// Evaluates each sample reference's index while it is parsed.
class TTreeBinder : public INameBinder {
public:
    explicit TTreeBinder(TRunState& state) : m_State(state) {}
    std::unique_ptr<TNode> BindVariable(const std::string&) override { return nullptr; }
    std::unique_ptr<TNode> BindSampleReference(const std::string& token) override {
        SampleReferenceText parts = SplitSampleReference(token);
        const std::unique_ptr<TNode> index = ParseExpression(m_State, parts.index, *this);
        // The walk finishes before the push, so a reference nested in this index has already
        // stored its own. With one nested reference, the inner takes number 0 and the outer number
        // 1, which is why the number is read from the size after the push.
        m_Indexes.push_back(SampleIndex(RoundToDouble(Walk(m_State, *index, *this))));
        return std::make_unique<TNodeZaq>(token, std::move(parts.signal),
                                          static_cast<int>(m_Indexes.size() - 1));
    }
    // The block lookup and range check happen here, at the read, so a reference in a dividend that
    // is skipped cannot fail on its range although its index was already evaluated.
    double Sample(const TNodeZaq& reference) const {
        const Block& block = ReferencedBlock(m_State.DataManager, reference.Signal());
        const int64_t index = m_Indexes[static_cast<std::size_t>(reference.Reference())];
        CheckSampleIndex(block, reference.Signal(), index);
        return block.Data()[index];
    }

private:
    TRunState& m_State;
    std::vector<int64_t> m_Indexes;
};

long double Leaf(const TNode& node, const TTreeBinder& binder) {
    if (const auto* number = dynamic_cast<const TNodeConst*>(&node))
        return number->Number();
    if (const auto* variable = dynamic_cast<const TNodeVar*>(&node))
        return variable->Read();
    return binder.Sample(static_cast<const TNodeZaq&>(node));
}

// Signs keep extended precision, while a function's argument is first rounded to double. A rnd
// advances the shared random state, so the order of visits decides which draw each one gets.
long double Unary(TRunState& state, const TNode& node, long double right) {
    switch (node.Operation()) {
    case TOperation::Plus:
        return right;
    case TOperation::Minus:
        return -right;
    case TOperation::Function: {
        const TFunction function = static_cast<const TNodeFunc&>(node).Function();
        const double argument = RoundToDouble(right);
        if (function == TFunction::Rnd)
            return noderules::Random(argument, NextRandom(state.RandomState));
        return noderules::Apply(function, argument);
    }
    case TOperation::Value:
    case TOperation::Add:
    case TOperation::Sub:
    case TOperation::Mul:
    case TOperation::Div:
    case TOperation::Pow:
        break;
    }
    TONDRA_ASSERT(false); // not of one operand
    return 0;
}

long double Binary(TOperation operation, long double left, long double right) {
    TStrictRounding strict;
    switch (operation) {
    case TOperation::Add:
        return noderules::Add(strict, left, right);
    case TOperation::Sub:
        return noderules::Subtract(strict, left, right);
    case TOperation::Mul:
        return noderules::Multiply(strict, left, right);
    case TOperation::Div:
        return noderules::Divide(strict, left, right);
    case TOperation::Pow:
        return noderules::Power(strict, left, right);
    case TOperation::Value:
    case TOperation::Plus:
    case TOperation::Minus:
    case TOperation::Function:
        break;
    }
    TONDRA_ASSERT(false); // not of two operands
    return 0;
}

// Post-order, with `step` counting the children already visited; their
// values wait on `values`. A division whose divisor rounds to 0 gives its
// value without visiting the dividend.
long double Walk(TRunState& state, const TNode& root, const TTreeBinder& binder) {
    struct Frame {
        const TNode* node;
        int step;
    };
    std::vector<Frame> frames{{&root, 0}};
    std::vector<long double> values;
    while (!frames.empty()) {
        // Refers to the tree node, not to the frame, so it stays valid when pushing a child
        // reallocates the stack.
        const TNode& node = *frames.back().node;
        const int step = frames.back().step++;
        const TOperands kind = OperandsOf(node.Operation());
        if (kind == TOperands::None) {
            values.push_back(Leaf(node, binder));
            frames.pop_back();
            continue;
        }
        if (step == 0) {
            node.CheckOperands();
            frames.push_back({kind == TOperands::LeftThenRight ? node.m_pLeft : node.m_pRight, 0});
            continue;
        }
        if (kind == TOperands::Right) {
            values.back() = Checked(Unary(state, node, values.back()));
            frames.pop_back();
            continue;
        }
        if (step == 1) {
            TStrictRounding strict;
            // Only the divisor has been visited here. Skipping the dividend also skips its
            // failures, variable reads and random draws, apart from those made by sample indexes
            // during parsing.
            if (kind == TOperands::RightThenLeft && node.Operation() == TOperation::Div &&
                noderules::DividesByZero(strict, values.back())) {
                values.back() = noderules::kDivisionByZero;
                frames.pop_back();
            } else {
                frames.push_back(
                    {kind == TOperands::LeftThenRight ? node.m_pRight : node.m_pLeft, 0});
            }
            continue;
        }
        // The top value belongs to the child visited last. For 6 / 3 walked right to left, first
        // is 3 and second is 6, so the operands are swapped back to give Binary 6 and 3.
        const long double second = values.back();
        values.pop_back();
        const long double first = values.back();
        values.back() = kind == TOperands::LeftThenRight
                            ? Checked(Binary(node.Operation(), first, second))
                            : Checked(Binary(node.Operation(), second, first));
        frames.pop_back();
    }
    return values.back();
}

} // namespace

double TreeStatement(TRunState& state, const std::string& text) {
    TTreeBinder binder(state);
    // The same binder must serve the parse and the walk, since the reference nodes hold positions
    // in its list of indexes.
    const std::unique_ptr<TNode> root = ParseExpression(state, text, binder);
    return RoundToDouble(Walk(state, *root, binder));
}
