#pragma once
// The desktop program's command line: tondra [--help] [--version] [FILE].
// Pure text work with no toolkit, so that --help and --version can be
// answered before a window system is reached. Any thread.
#include <string>
#include <vector>

struct TCommandLine {
    enum TAction { acOpen, acHelp, acVersion, acUsageError };
    TAction action = acOpen;
    std::string file;  // acOpen: the script to open, empty for none
    std::string error; // acUsageError: what was wrong, for the usage message
};

// Reads the arguments after the program name. --help wins over --version,
// and both over any usage error, wherever they stand; "--" ends the options,
// so that a file whose name begins with "-" can be opened.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// What --help prints.
extern const char* const kCommandLineHelp;
// The usage line that follows a usage error.
extern const char* const kCommandLineUsage;
// The exit status of a usage error.
constexpr int kExitUsage = 64;
