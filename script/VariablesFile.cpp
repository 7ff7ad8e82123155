/*
 * Reads variable lines of the form name=value from a file's bytes and merges such lists. Names are
 * compared as the exact text before the "=", without trimming. Values are kept as text, so a value
 * that does not convert to a number can be found and preserved when a list is written anew.
 */
#include "script/VariablesFile.h"

#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <algorithm>
#include <map>

TVariablesFile ReadVariablesFile(std::string_view bytes) {
    const std::string_view text = SkipByteOrderMark(bytes);
    TVariablesFile file;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // Lines without "=" are counted as well, so `badLine` matches the line in the file.
        ++number;
        if (const size_t equals = line.find('='); equals != std::string_view::npos) {
            // The name as the variable table will take it; a sample
            // reference is checked when it is set.
            try {
                // Called only for its exception. The first bad line is reported, but bad lines
                // still go into the list.
                IsVariableName(Trim(line.substr(0, equals)));
            } catch (const MessageError& e) {
                if (file.badLine == 0) {
                    file.badLine = number;
                    file.message = e.what();
                }
            }
            file.lines.emplace_back(line);
        }
        // CR LF is stepped over as one break: in "a=1\r\nb=2" the break is at 3 and the next line
        // starts at 5.
        start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
    return file;
}

bool VariableLineConverts(const std::string& line) {
    const size_t equals = line.find('=');
    // A line without "=" has no value that could fail to convert.
    if (equals == std::string::npos)
        return true;
    const std::string value = Trim(std::string_view(line).substr(equals + 1));
    double number = 0.0;
    return TextToFloat(value, number) || value == "INF" || value == "-INF";
}

namespace {

// The view points into `line`, which must outlive it. Without "=" the whole line is the name.
std::string_view NameOf(const std::string& line) {
    return std::string_view(line).substr(0, line.find('='));
}

} // namespace

std::vector<std::string> AddMissingVariables(std::vector<std::string> lines,
                                             const std::vector<std::string>& constants) {
    for (const std::string& constant : constants) {
        const std::string_view name = NameOf(constant);
        if (std::any_of(lines.begin(), lines.end(),
                        [&](const std::string& line) { return NameOf(line) == name; }))
            continue;
        // Inserting before the first greater name keeps a sorted list sorted: "b" goes between "a"
        // and "c".
        const auto after = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return NameOf(line) > name;
        });
        lines.insert(after, constant);
    }
    return lines;
}

std::vector<std::string> KeepUnconvertedLines(const std::vector<std::string>& before,
                                              std::vector<std::string> after) {
    // Keys and pointers refer to the strings of `before`, which stays unchanged here. For a
    // repeated name the last unconverted line counts.
    std::map<std::string_view, const std::string*> unconverted;
    for (const std::string& line : before)
        if (!VariableLineConverts(line))
            unconverted[NameOf(line)] = &line;
    if (unconverted.empty())
        return after;
    for (std::string& line : after) {
        const auto found = unconverted.find(NameOf(line));
        if (found == unconverted.end())
            continue;
        const std::string& shown = *found->second;
        // The number that the old text reads as, written the way a value is printed. If the new
        // line holds just that, the value counts as unchanged and the old text is put back; any
        // other value stays.
        const std::string read = FloatToStr(ToNumber(shown.substr(shown.find('=') + 1)));
        if (line.substr(line.find('=') + 1) == read)
            line = shown;
    }
    return after;
}
