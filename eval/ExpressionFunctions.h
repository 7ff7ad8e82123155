#pragma once
// The functions of the expression language, each written once: its name,
// its arity, its rule for one value and its kernel over lanes. The reader
// makes a function node from a name it finds here, the program runs the
// kernel (a statement's one lane the rule), the editor colours the names,
// and the tests check the README's list and the fuzz dictionaries against
// this table. A new function is one enumerator and one row.
//
// Read-only, any thread.
#include <cstddef>
#include <span>
#include <string_view>

// The order of the rows of the table.
enum class TFunction : unsigned char {
    Sin,
    Cos,
    Tan,
    Asin,
    Acos,
    Atan,
    Sinh,
    Cosh,
    Tanh,
    Sqrt,
    Exp,
    Log,
    Log10,
    Floor,
    Ceil,
    Round,
    Trunc,
    Sign,
    Rnd,
    Abs,
};

// More rows than the table will hold: the size of tables indexed by
// TFunction.
inline constexpr std::size_t kMaxFunctions = 64;

struct TFunctionInfo {
    TFunction function;
    const char* name;
    int arity; // arguments; every function takes one
    // What it computes, for the README and the editor's hints.
    const char* summary;
    // False for an argument outside the function's domain (log of 0);
    // null when every argument is inside. Not a number is inside: its
    // result is not a number, the invalid operation of every function.
    bool (*inDomain)(double argument);
    // The value of an argument, the math-error rules of its function
    // applied; outside the domain a value that is not finite. Null for
    // rnd, which draws (eval/NodeRules.h).
    double (*rule)(double argument);
    // out[j] = rule(in[j]) for j < count, the same bits; true when every
    // argument and every result is finite (false: some lane may fail).
    bool (*lanes)(const double* in, double* out, int count);
};

// Every function, in the order of TFunction.
std::span<const TFunctionInfo> ExpressionFunctions();
const TFunctionInfo& FunctionInfo(TFunction function);
// The function named exactly `name`, or null.
const TFunctionInfo* FindExpressionFunction(std::string_view name);
// Fails the statement (MessageError) when `argument` lies outside the
// domain of `function`: "-1 is outside the domain of log".
void CheckDomain(const TFunctionInfo& function, double argument);
