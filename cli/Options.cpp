/*
 * Turns the argument list into a RunOptions in one pass from left to right. Options that take a
 * value share one branch, which fetches the next argument and checks it, partly through the
 * helpers for channels, sample formats and NAME=FILE pairs. The first bad argument ends the parse
 * with a message in `error`. A single-value option given twice keeps the last value, while imports
 * and exports add up in order. The script may stand anywhere among the options.
 */
#include "cli/Options.h"

#include <charconv>
#include <string_view>

#include "platform/ThreadPool.h"

const char* const kUsage =
    "usage: tondra-run [--vars FILE] [--save-vars FILE|-] [--import NAME=FILE]...\n"
    "                  [--channel left|right|N] [--export NAME=FILE]...\n"
    "                  [--sample-format 16|24|float] [--no-normalize] [--list-signals]\n"
    "                  [--decimal-separator .|,] [--progress] [--threads N]\n"
    "                  [--strict] SCRIPT|-\n";

namespace {

bool SplitNamedFile(std::string_view text, NamedFile& out) {
    size_t equals = text.find('=');
    // The first '=' splits, so the file name may hold others: a=b=c gives the name a and the file
    // b=c. An empty file name is refused.
    if (equals == std::string_view::npos || equals + 1 == text.size())
        return false;
    out.name = std::string(text.substr(0, equals));
    out.file = std::string(text.substr(equals + 1));
    return true;
}

// left, right or a channel number from 1; -1 for anything else.
int ParseChannel(std::string_view text) {
    if (text == "left")
        return 0;
    if (text == "right")
        return 1;
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars stops at the first character that does not fit, so `end` must reach the end of
    // the text: 2x is refused, and so are an empty text, 0, -3 and a number too large for int.
    if (ec != std::errc() || end != text.data() + text.size() || n < 1)
        return -1;
    // Channels count from 0 inside the program: 1 gives 0, the same as left, and 3 gives 2.
    return n - 1;
}

std::optional<WaveSampleFormat> ParseSampleFormat(std::string_view text) {
    if (text == "16")
        return WaveSampleFormat::Pcm16;
    if (text == "24")
        return WaveSampleFormat::Pcm24;
    if (text == "float")
        return WaveSampleFormat::Float32;
    return std::nullopt;
}

} // namespace

// Long: one branch per option.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
std::optional<RunOptions> ParseOptions(int argc, char** argv, std::string& error) {
    RunOptions options;
    bool haveScript = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Moves i onto the value, so that the loop does not read it again as an option or the
        // script. The next argument is taken whatever it looks like: --vars --strict makes
        // --strict the file name.
        auto value = [&](std::string_view option) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(option) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        // This list and the chain below must agree: an option added here without its own branch
        // would end in the last else and be read as NAME=FILE.
        if (arg == "--vars" || arg == "--save-vars" || arg == "--channel" || arg == "--import" ||
            arg == "--export" || arg == "--decimal-separator" || arg == "--threads" ||
            arg == "--sample-format") {
            const char* v = value(arg);
            if (v == nullptr)
                return std::nullopt;
            std::string_view text = v;
            if (arg == "--vars") {
                options.varsFile = std::string(text);
            } else if (arg == "--save-vars") {
                options.saveVars = std::string(text);
            } else if (arg == "--decimal-separator") {
                if (text != "." && text != ",") {
                    error = "--decimal-separator takes . or ,";
                    return std::nullopt;
                }
                options.separator = text[0];
            } else if (arg == "--threads") {
                int n = 0;
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
                // 0 is refused, since RunOptions keeps it for a command line without --threads.
                if (ec != std::errc() || end != text.data() + text.size() || n < 1 ||
                    n > kMaxThreads) {
                    error =
                        "--threads takes a whole number from 1 to " + std::to_string(kMaxThreads);
                    return std::nullopt;
                }
                options.threads = n;
            } else if (arg == "--channel") {
                options.channel = ParseChannel(text);
                if (options.channel < 0) {
                    error = "--channel takes left, right or a channel number from 1";
                    return std::nullopt;
                }
            } else if (arg == "--sample-format") {
                const std::optional<WaveSampleFormat> format = ParseSampleFormat(text);
                if (!format) {
                    error = "--sample-format takes 16, 24 or float";
                    return std::nullopt;
                }
                options.sampleFormat = *format;
            } else {
                NamedFile named;
                if (!SplitNamedFile(text, named)) {
                    error = std::string(arg) + " takes NAME=FILE";
                    return std::nullopt;
                }
                (arg == "--import" ? options.imports : options.exports).push_back(named);
            }
        } else if (arg == "--list-signals") {
            options.listSignals = true;
        } else if (arg == "--progress") {
            options.progress = true;
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--no-normalize") {
            options.normalize = false;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            // A lone "-" is too short for this branch and goes on to be the script.
            error = "unknown option " + std::string(arg);
            return std::nullopt;
        } else if (haveScript) {
            error = "only one script may be given";
            return std::nullopt;
        } else {
            options.script = std::string(arg);
            // A flag of its own, because an empty argument also counts as a script and leaves
            // options.script empty.
            haveScript = true;
        }
    }
    if (!haveScript) {
        error = "no script given";
        return std::nullopt;
    }
    return options;
}
