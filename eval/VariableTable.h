#pragma once
// The process-wide table of numeric variables, ordered by the bytes of the
// names (upper case before lower case), and the variable node that reads it.
#include "eval/Nodes.h"

#include <map>
#include <string>

using VariableTable = std::map<std::string, double, std::less<>>;

// The one table of the process; empty at program start.
VariableTable& Variables();

// Reads a variable; a name not in the table is inserted with 0.
class TNodeVar : public TNodeValue {
public:
    TNodeVar(VariableTable* table, std::string name)
        : TNodeValue(name), m_pTable(table), m_sName(std::move(name)) {}

protected:
    long double Leaf() override;

private:
    VariableTable* m_pTable;
    std::string m_sName;
};
