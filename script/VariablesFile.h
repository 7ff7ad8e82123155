#pragma once
// Reading a variables file into the variables list, the same in both
// programs: a leading UTF-8 byte-order mark is skipped, CR LF, LF and CR
// each end a line, and every line that holds "=" is taken unchanged. A line
// whose name can never be set is found here, with its line number, instead
// of failing every statement of the next run.
#include <string>
#include <string_view>
#include <vector>

struct TVariablesFile {
    std::vector<std::string> lines; // the lines that hold "=", in file order
    int badLine = 0;                // first line (from 1) whose name is refused; 0 for none
    std::string message;            // why, such as "Invalid variable name 'x1'"
};

// `bytes` must hold no zero byte: the callers refuse such a file first, as
// they refuse such a script.
TVariablesFile ReadVariablesFile(std::string_view bytes);
