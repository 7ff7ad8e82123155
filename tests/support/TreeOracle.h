#pragma once
// The oracle of the expression executor: a statement's value computed by
// walking its parse tree (eval/Nodes.h) node by node with the rules of
// eval/NodeRules.h, in extended precision, rounding where the evaluation
// rules round, without the compiled program or its runner. Sample
// references evaluate their index while the text is parsed, rnd draws from
// the state, and a variable the table lacks is inserted (or under strict
// names fails) as it is read. Failures are thrown as a statement throws
// them. The walk uses explicit stacks, so any depth of nesting is walked.
#include <string>

struct TRunState;

double TreeStatement(TRunState& state, const std::string& text);
