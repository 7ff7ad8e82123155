#pragma once
// Reading a variables file into the variables list, the same in both
// programs: a leading UTF-8 byte-order mark is skipped, CR LF, LF and CR
// each end a line, and every line that holds "=" is taken unchanged. A line
// whose name can never be set is found here, with its line number, instead
// of failing every statement of the next run. Beside it the rules by which
// the desktop's list keeps what a file gave it.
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

// True when the value of a variables line ("name=value") reads as the
// number it shows (not through the fallback that turns "abc" into 0); a
// line without "=" counts as converting.
bool VariableLineConverts(const std::string& line);

// `lines` with each line of `constants` whose name no line of `lines` has
// added, before the first line whose name sorts after it (the table's
// order): a file loaded into the list keeps e and Pi.
std::vector<std::string> AddMissingVariables(std::vector<std::string> lines,
                                             const std::vector<std::string>& constants);

// The lines a run wrote back (`after`), where each line whose value the
// list showed in a form that does not convert (`x=abc`, `y=2*3`, `z=1e999`)
// stays as it was while the run left the variable at the value that text
// reads: the list and its file keep what the user wrote, marked, instead of
// turning it silently into x=0, y=2, z=INF.
std::vector<std::string> KeepUnconvertedLines(const std::vector<std::string>& before,
                                              std::vector<std::string> after);
