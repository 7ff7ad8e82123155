#pragma once
// The functions of the expression language, each written once: its name,
// its arity, its rule for one value and its kernel over lanes. The reader
// makes a function node from a name it finds here, the program runs the
// kernel (a statement's one lane the rule), the editor colours the names,
// and the tests check the README's list and the fuzz dictionaries against
// this table. A new function is one enumerator and one row.
//
// Read-only, any thread.
#include <span>
#include <string_view>

// The order of the rows of the table.
enum class TFunction : unsigned char {
    Sin,
    Cos,
    Sqrt,
    Exp,
    Sign,
    Rnd,
    Abs,
};

struct TFunctionInfo {
    TFunction function;
    const char* name;
    int arity; // arguments; every function takes one
    // What it computes, for the README and the editor's hints.
    const char* summary;
    // The value of a finite argument, the math-error rules of its function
    // applied: a double, or not a number where the argument lies outside
    // the function's domain. Null for rnd, which draws (eval/NodeRules.h).
    double (*rule)(double argument);
    // out[j] = rule(in[j]) for j < count, the same bits.
    void (*lanes)(const double* in, double* out, int count);
};

// Every function, in the order of TFunction.
std::span<const TFunctionInfo> ExpressionFunctions();
const TFunctionInfo& FunctionInfo(TFunction function);
// The function named exactly `name`, or null.
const TFunctionInfo* FindExpressionFunction(std::string_view name);
