#pragma once
// The program that the block evaluator (eval/BlockEvaluator.h) runs for one
// expression: the text parsed with "x", "n" and "y" bound, compiled into
// instructions of a stack machine in the order of the tree walk of
// TNode::Value (post-order; a division and a power visit the right operand
// first). The index expressions of sample references come first, in the
// order of the text, as a statement evaluates them while it is parsed; then
// the expression itself.
//
// Built and used by the thread that runs its state's work.
#include "eval/NodeReader.h"
#include "platform/MemoryBudget.h"

#include <memory>
#include <string>
#include <vector>

struct TRunState;

// Leaves: Const, Var, X, N, Y and Ref (a sample, at the index that
// StoreIndex kept for its reference); Fail stands for an operator without
// its operand. Plus (only to check a leaf), Minus, Function (the function
// noderules::Apply computes) and Rnd take one value, Add, Sub, Mul, Div and Pow two. Guard, before
// a dividend, narrows the lanes to those whose divisor is not 0. Result is the final value.
enum class TBlockOp : unsigned char {
    Const,
    Var,
    X,
    N,
    Y,
    Ref,
    Fail,
    Plus,
    Minus,
    Function,
    Rnd,
    Add,
    Sub,
    Mul,
    Guard,
    Div,
    Pow,
    StoreIndex,
    Result,
};

struct TBlockInstruction {
    TBlockOp op;
    int arg = 0;      // Ref, StoreIndex: the reference; Rnd: the draw; Guard: its Div
    double value = 0; // Const
    TOperation function = TOperation::Value; // Function: which one
    TNode* node = nullptr;                   // Var, Fail
    bool rounded = false;                    // an operation whose user rounds its result
    int operand = -1;                        // Minus: the instruction of its operand
    // Plus, Minus: the operand is a leaf, which may hold an infinity or not
    // a number; the result is checked as the tree walk checks it.
    bool checks = false;
    bool skipsDraws = false; // Guard: an rnd node lies in the dividend
};

class TBlockProgram : public INameBinder {
public:
    // Parses and compiles `text`; throws the parser's MessageError.
    // Variables and sample references use `state`.
    TBlockProgram(TRunState& state, const std::string& text);

    std::unique_ptr<TNode> BindVariable(const std::string& name) override;
    std::unique_ptr<TNode> BindSampleReference(const std::string& token) override;

    const BudgetVector<TBlockInstruction>& Instructions() const { return m_Program; }
    // The signal of the reference numbered `reference` (Ref, StoreIndex).
    const std::string& Signal(int reference) const {
        return m_References[static_cast<std::size_t>(reference)].signal;
    }
    int References() const { return static_cast<int>(m_References.size()); }
    int MaxDepth() const { return m_iMaxDepth; }   // values alive at once
    int MaxGuards() const { return m_iMaxGuards; } // divisions inside one another
    int Draws() const { return m_iDraws; }         // rnd nodes, draws per sample

private:
    struct Reference {
        std::string signal;
        std::unique_ptr<TNode> index;
    };

    void Compile(TNode* root);
    // Appends an instruction that takes `pops` values and leaves `pushes`.
    void Emit(const TBlockInstruction& instruction, int pops, int pushes);
    // The value `fromTop` places below the top of the compiled stack is
    // rounded by its user.
    void MarkRounded(std::size_t fromTop);

    TRunState& m_State;
    std::vector<Reference> m_References;
    std::unique_ptr<TNode> m_pRoot;
    BudgetVector<TBlockInstruction> m_Program;
    BudgetVector<int> m_Producers; // while compiling: the instruction of each value
    int m_iDepth = 0;
    int m_iMaxDepth = 0;
    int m_iMaxGuards = 0;
    int m_iDraws = 0;
};
