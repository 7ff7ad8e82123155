#pragma once
// The compiled form of one expression, which every evaluation runs
// (eval/ProgramRunner.h): a statement's expression as one lane, !Formula's
// over blocks of samples. The text is parsed into its tree (eval/Nodes.h),
// which is compiled into the instructions of a stack machine in the order
// of a post-order walk, a division and a power visiting their right operand
// first.
//
// The index expressions of sample references come first, in the order in
// which the parser reads the references, each rounded and stored for its
// reference; then the expression itself. A statement runs the indexes when
// its text is parsed and the expression when it is evaluated. A text that
// does not parse still keeps the references read before the parser's
// error, so that their indexes are evaluated, as they are read, before the
// error is given.
//
// Built and used by the thread that runs its state's work; runs only read it.
#include "eval/NodeReader.h"
#include "eval/RoundedLanes.h"
#include "platform/MemoryBudget.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct TRunState;

// Leaves: Const, Var, X, N, Y and Ref (a sample, at the index that
// StoreIndex kept for its reference); Fail stands for an operator without
// its operand. Plus (only to check a leaf), Minus, Function (the function
// noderules::Apply computes) and Rnd take one value, Add, Sub, Mul, Div and
// Pow two. Guard, before a dividend, narrows the lanes to those whose
// divisor is not 0. Result is the final value.
enum class TProgramOp : unsigned char {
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

struct TProgramInstruction {
    TProgramOp op;
    int arg = 0;      // Ref, StoreIndex: the reference; Rnd: the draw; Guard: its Div
    double value = 0; // Const
    TFunction function = TFunction::Abs; // Function: which one
    const TNode* node = nullptr;         // Var, Fail
    bool rounded = false;                // an operation whose user rounds its result
    int operand = -1;                    // Minus: the instruction of its operand
    // Plus, Minus: the operand is a leaf, which may hold an infinity or not
    // a number; the result is checked as an operation's result is.
    bool checks = false;
    bool skipsDraws = false; // Guard: an rnd node lies in the dividend
    int chain = -1;          // the chain that starts here (TProgramChain)
};

// Instructions [begin, end) that compute one value of doubles from the
// leaf x, n or y by rounded + - * with a uniform operand (a literal or a
// variable), negations and abs: blocks run them as one pass
// (eval/RoundedLanes.h). The steps' operands are the literals; a
// variable's is read when the chain runs, in the order of `variables`.
struct TProgramChain {
    std::size_t end = 0;
    std::size_t leaf = 0;
    BudgetVector<TChainStep> steps;
    BudgetVector<std::pair<std::size_t, const TNode*>> variables; // step, variable
};

// What "x", "n" and "y" name.
enum class TSampleNames {
    Variables, // variables of the table, as in a statement
    Lanes,     // the sample's time, number and value (eval/BlockEvaluator.h)
};

class TExpressionProgram : public INameBinder {
public:
    // Parses and compiles `text`; variables and sample references use
    // `state`. A parse error is kept (ParseFailed), not thrown.
    TExpressionProgram(TRunState& state, const std::string& text, TSampleNames names);
    TExpressionProgram(const TExpressionProgram&) = delete;
    TExpressionProgram& operator=(const TExpressionProgram&) = delete;
    ~TExpressionProgram() override;

    std::unique_ptr<TNode> BindVariable(const std::string& name) override;
    std::unique_ptr<TNode> BindSampleReference(const std::string& token) override;

    const BudgetVector<TProgramInstruction>& Instructions() const { return m_Program; }
    // The expression's instructions start here; the indexes come before.
    std::size_t ExpressionStart() const { return m_iExpressionStart; }
    bool ParseFailed() const { return !m_pRoot; }
    // The parser's message, when the text does not parse.
    const std::string& ParseError() const { return m_sParseError; }

    // The signal of the reference numbered `reference` (Ref, StoreIndex).
    const std::string& Signal(int reference) const {
        return m_References[static_cast<std::size_t>(reference)].signal;
    }
    int References() const { return static_cast<int>(m_References.size()); }
    int MaxDepth() const { return m_iMaxDepth; }   // values alive at once
    int MaxGuards() const { return m_iMaxGuards; } // divisions inside one another
    int Draws() const { return m_iDraws; }         // rnd nodes, draws per sample
    // The chains of a program over lanes (TProgramInstruction::chain).
    const TProgramChain& Chain(int chain) const {
        return m_Chains[static_cast<std::size_t>(chain)];
    }
    std::size_t MaxChainSteps() const { return m_iMaxChainSteps; }

private:
    struct Reference {
        std::string signal;
        std::unique_ptr<TNode> index;
    };

    void Compile(const TNode* root);
    void CompileLeaf(const TNode& node);
    // Compiles step `step` of an operation: the operand to compile next,
    // or null once the operation's instruction is emitted.
    const TNode* CompileOperation(const TNode& node, int step);
    const TNode* CompileDivisionOrPower(const TNode& node, int step);
    void CompileUnary(const TNode& node);
    // Appends an instruction that takes `pops` values and leaves `pushes`.
    void Emit(const TProgramInstruction& instruction, int pops, int pushes);
    // The value `fromTop` places below the top of the compiled stack is
    // rounded by its user.
    void MarkRounded(std::size_t fromTop);
    // Finds the chains of the expression's instructions.
    void FindChains();

    TRunState& m_State;
    TSampleNames m_eNames;
    std::vector<Reference> m_References;
    std::unique_ptr<TNode> m_pRoot;
    std::string m_sParseError;
    BudgetVector<TProgramInstruction> m_Program;
    std::size_t m_iExpressionStart = 0;
    // While compiling: the instruction of each value on the stack, and the
    // guards of the divisions being compiled, innermost last.
    BudgetVector<int> m_Producers;
    BudgetVector<std::size_t> m_OpenGuards;
    int m_iDepth = 0;
    int m_iMaxDepth = 0;
    int m_iMaxGuards = 0;
    int m_iDraws = 0;
    BudgetVector<TProgramChain> m_Chains;
    std::size_t m_iMaxChainSteps = 0;
};
