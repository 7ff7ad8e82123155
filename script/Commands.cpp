#include "script/Commands.h"

#include "platform/Text.h"

bool RunCommandStatement(const std::string& statement, std::string& output, std::string&) {
    size_t open = statement.find('(');
    std::string name =
        Trim(statement.substr(1, open == std::string::npos ? std::string::npos : open - 1));
    output += "Unknown signal function '" + name + "'.\r\n";
    return false;
}
