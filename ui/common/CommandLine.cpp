/*
 * Reads the arguments in one pass that only records flags, the file and the first error, then
 * picks the action after the loop, so a later argument can still change the outcome.
 */
#include "ui/common/CommandLine.h"

const char* const kCommandLineUsage = "usage: tondra [--help] [--version] [FILE]\n";

const char* const kCommandLineHelp =
    "usage: tondra [--help] [--version] [FILE]\n"
    "Opens the Tondra signal processing workbench, with the script FILE in its\n"
    "editor when one is given.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TCommandLine result;
    bool help = false;
    bool version = false;
    bool options = true;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            help = true;
        } else if (options && arg == "--version") {
            version = true;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            // Only the first error is kept: "-x a b" reports "unknown option -x", not the second
            // file. A lone "-" has size 1, so it misses this branch and is taken as a file name.
            if (result.error.empty())
                result.error = "unknown option " + arg;
        } else if (!result.file.empty()) {
            if (result.error.empty())
                result.error = "only one FILE may be given";
        } else {
            result.file = arg;
        }
    }
    // With no flag and no error the action stays acOpen, its initial value.
    if (help)
        result.action = TCommandLine::acHelp;
    else if (version)
        result.action = TCommandLine::acVersion;
    else if (!result.error.empty())
        result.action = TCommandLine::acUsageError;
    return result;
}
