#pragma once
// The names of the library functions, as a fresh registry holds them: the
// one list that the tests of every function take theirs from.
#include <string>
#include <vector>

// Every registered function's name, in the registry's order.
std::vector<std::string> RegisteredFunctionNames();
