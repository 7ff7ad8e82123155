/*
 * Cuts the text into lines, keeps those with "=" and checks the name before it. A refused name
 * does not end the reading: the first one is recorded and its line is kept like the others.
 */
#include "script/VariablesFile.h"

#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "platform/Text.h"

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
        // Lines without "=" count too, so badLine matches the file.
        ++number;
        if (const size_t equals = line.find('='); equals != std::string_view::npos) {
            // The name as the variable table will take it; a sample
            // reference is checked when it is set.
            try {
                // Called only for the exception it may throw; the result is not needed.
                IsVariableName(Trim(line.substr(0, equals)));
            } catch (const MessageError& e) {
                if (file.badLine == 0) {
                    file.badLine = number;
                    file.message = e.what();
                }
            }
            file.lines.emplace_back(line);
        }
        // Steps over CR LF as one break, so it does not count as two lines.
        start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
    return file;
}
