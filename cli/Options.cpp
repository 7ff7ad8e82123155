/*
 * Turns the command line of tondra-run into a RunOptions, or into nullopt with a message in
 * `error`. One pass over the arguments sorts them into options with a value, plain switches and
 * the single script name, in any order. Values go through small parsers that accept a text only as
 * a whole and report failure by their result; the caller then words the message. A repeated
 * import, export or spectrogram adds to its list, while for the other options with a value the
 * last one wins. Nothing is opened here, so a file that doesn't exist goes unnoticed.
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
    "                  [--spectrogram NAME=FILE.png[:WIDTHxHEIGHT]]...\n"
    "                  [--spectrogram-window N] [--strict] SCRIPT|-\n";

namespace {

// Splits at the first equals sign, so the file may contain more of them: s=a=b.wav gives the name
// s and the file a=b.wav. An empty file is refused, and `out` is then left as it was.
bool SplitNamedFile(std::string_view text, NamedFile& out) {
    size_t equals = text.find('=');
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
    // from_chars stops at the first character that is no digit, so 2x would pass as 2 without the
    // test of `end`. A number too large for int comes back as an error in `ec`.
    if (ec != std::errc() || end != text.data() + text.size() || n < 1)
        return -1;
    // Users count from 1, the result from 0: channel 1 is the same as left, channel 2 the same as
    // right.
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

// A whole number from lo to hi, the whole text.
std::optional<int> WholeNumber(std::string_view text, int lo, int hi) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Leading blanks and a plus sign fail too, since from_chars doesn't skip them.
    if (ec != std::errc() || end != text.data() + text.size() || n < lo || n > hi)
        return std::nullopt;
    return n;
}

// NAME=FILE.png with an optional :WIDTHxHEIGHT.
std::optional<SpectrogramFile> ParseSpectrogram(std::string_view text) {
    NamedFile named;
    if (!SplitNamedFile(text, named))
        return std::nullopt;
    // The file still carries any size suffix here. Width and height keep the defaults of
    // SpectrogramFile unless a valid size follows.
    SpectrogramFile out{named.name, named.file};
    const std::size_t colon = out.file.rfind(':');
    // Searched from the last colon on, so that an x earlier in the path, as in max.png:800x600,
    // isn't taken for the separator.
    const std::size_t times = out.file.find('x', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && times != std::string::npos) {
        const std::string_view size = std::string_view(out.file).substr(colon + 1);
        // For out.png:1600x900 the colon is at 7 and the x at 12: the width is the first 12 - 7 -
        // 1 = 4 characters of `size`, 1600, and the height starts at 12 - 7 = 5, giving 900.
        const std::optional<int> width = WholeNumber(size.substr(0, times - colon - 1), 1, 16384);
        const std::optional<int> height = WholeNumber(size.substr(times - colon), 1, 16384);
        // If either number fails, the text stays part of the file name. A name with a colon of its
        // own, such as a:max.png, is thus kept whole, while a.png:0x600 is refused below for its
        // ending.
        if (width && height) {
            out.width = *width;
            out.height = *height;
            out.file.resize(colon);
        }
    }
    const std::size_t n = out.file.size();
    // At least one character must stand before the extension; the length test also keeps n - 4
    // from wrapping around. Mixed case such as .Png is refused.
    if (n < 5 || out.file[n - 4] != '.' ||
        (out.file.compare(n - 3, 3, "png") != 0 && out.file.compare(n - 3, 3, "PNG") != 0))
        return std::nullopt;
    return out;
}

} // namespace

// Long: one branch per option.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
std::optional<RunOptions> ParseOptions(int argc, char** argv, std::string& error) {
    RunOptions options;
    // A flag of its own rather than a test for an empty name, because an empty argument also
    // counts as a script.
    bool haveScript = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Moves `i` on to the value, so the loop doesn't see it as an argument again. The next
        // argument is taken whatever it looks like, which lets --save-vars accept a lone dash.
        auto value = [&](std::string_view option) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(option) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        // Each option listed here needs its own branch below, except --import and --export: they
        // share the last else, where an option without a branch would end up as an export.
        if (arg == "--vars" || arg == "--save-vars" || arg == "--channel" || arg == "--import" ||
            arg == "--export" || arg == "--decimal-separator" || arg == "--threads" ||
            arg == "--sample-format" || arg == "--spectrogram" || arg == "--spectrogram-window") {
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
                if (ec != std::errc() || end != text.data() + text.size() || n < 1 ||
                    n > kMaxThreads) {
                    error =
                        "--threads takes a whole number from 1 to " + std::to_string(kMaxThreads);
                    return std::nullopt;
                }
                options.threads = n;
            } else if (arg == "--spectrogram") {
                const std::optional<SpectrogramFile> file = ParseSpectrogram(text);
                if (!file) {
                    error = "--spectrogram takes NAME=FILE.png or NAME=FILE.png:WIDTHxHEIGHT "
                            "(1 to 16384 pixels each)";
                    return std::nullopt;
                }
                options.spectrograms.push_back(*file);
            } else if (arg == "--spectrogram-window") {
                const std::optional<int> n = WholeNumber(text, 256, 16384);
                // A power of two has a single bit set, so n & (n - 1) is 0: 1024 & 1023 gives 0,
                // but 1000 & 999 gives 992.
                if (!n || (*n & (*n - 1)) != 0) {
                    error = "--spectrogram-window takes a power of two from 256 to 16384";
                    return std::nullopt;
                }
                options.spectrogramWindow = *n;
            } else if (arg == "--channel") {
                options.channel = ParseChannel(text);
                // The -1 has already been stored, but `options` is dropped on this path, so no
                // caller sees it.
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
            // The one switch that turns something off; the others set their flag to true.
            options.normalize = false;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            // A lone dash doesn't come here: it goes on to be taken as the script, as the usage
            // text allows.
            error = "unknown option " + std::string(arg);
            return std::nullopt;
        } else if (haveScript) {
            error = "only one script may be given";
            return std::nullopt;
        } else {
            options.script = std::string(arg);
            haveScript = true;
        }
    }
    // Can only be decided after the loop, since the script may stand before, between or after the
    // options.
    if (!haveScript) {
        error = "no script given";
        return std::nullopt;
    }
    return options;
}
