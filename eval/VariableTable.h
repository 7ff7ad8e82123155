#pragma once
// A table of numeric variables, ordered by the bytes of the names (upper
// case before lower case), and the variable node that reads it. Each
// session owns one (eval/RunState.h); only its run's thread touches it.
#include "eval/Nodes.h"

#include <map>
#include <string>

// One variable. Besides its value it remembers the text it was last written
// as and the value that text reads back as, so that the variables text of
// one statement is loaded and saved again by the next one without
// converting unchanged values.
struct TVariable {
    double value = 0.0;
    std::string text;       // FloatToStr of `textOf`, when `hasText`
    double textOf = 0.0;    // the value `text` was written for
    double textValue = 0.0; // what `text` reads back as, when `hasTextValue`
    bool hasText = false;
    bool hasTextValue = false;
};

using VariableTable = std::map<std::string, TVariable, std::less<>>;

struct TRunState;

// A variable of the run state's table.
class TNodeVar : public TNodeValue {
public:
    TNodeVar(TRunState& state, std::string name);
    VariableTable* Table() const { return m_pTable; }
    const std::string& Name() const { return m_sName; }
    // The variable's value, as a statement reads it: a name not in the
    // table is inserted with 0, or, when the state asks for strict names,
    // fails the statement with UndefinedNameMessage.
    double Read() const;

private:
    VariableTable* m_pTable;
    const bool* m_pStrict; // the state's StrictNames
    std::string m_sName;
};

// "zz is not defined": the failure of reading an unknown name under strict
// names.
std::string UndefinedNameMessage(const std::string& name);
