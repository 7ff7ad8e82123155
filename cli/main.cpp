// tondra-run: runs one script through the same core as the desktop program.
//
// Exit status: 0 every statement succeeded; 1 a statement failed
// ("SCRIPT:LINE:COLUMN: statement failed" on standard error); 2 a platform
// error ended the run (its text on standard error; output and variables
// are still written); 3 a file of an option or the standard output could
// not be read or written; 64 usage error; 128 + N the signal N (SIGINT,
// SIGTERM, SIGHUP) stopped the run: the output so far and --save-vars are
// written, nothing else.
#include "cli/Files.h"
#include "cli/Options.h"
#include "cli/ProgressLine.h"
#include "cli/SignalOutput.h"
#include "cli/StopSignals.h"
#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/ProcessSignals.h"
#include "platform/RunControl.h"
#include "platform/Text.h"
#include "platform/ThreadPool.h"
#include "platform/UserInterface.h"
#include "script/LineList.h"
#include "script/ScriptRunner.h"
#include "script/Session.h"
#include "script/VariablesFile.h"
#include "wave/WaveTransfer.h"

#include <cstdio>
#include <new>
#include <optional>

namespace {

constexpr int kExitStatementFailed = 1;
constexpr int kExitPlatformError = 2;
constexpr int kExitFile = 3;
constexpr int kExitUsage = 64;
constexpr int kExitSignalBase = 128;

// The runner reads a text up to its first zero byte; a file holding one
// (UTF-16 text, say) is no text. True, after saying where it is, when
// `bytes` holds one.
bool HoldsAZeroByte(const std::string& bytes, const std::string& fileName, const char* what) {
    const size_t zero = bytes.find('\0');
    if (zero == std::string::npos)
        return false;
    int line = 0;
    int column = 0;
    LineAndColumn(bytes, static_cast<int>(zero), line, column);
    std::fprintf(stderr, "tondra-run: %s:%d:%d: a zero byte; not a %s text\n", fileName.c_str(),
                 line, column, what);
    return true;
}

bool IsWaveFileName(const std::string& file) {
    return file.size() >= 4 && SameText(std::string_view(file).substr(file.size() - 4), ".wav");
}

// Writes the --export files: wave files by their ".wav" ending, one sample
// per line otherwise. False when any of them could not be written;
// `outOfMemory` tells that memory ran out for one of them (the others are
// still written). A stop request ends the exports (RunStopped) and leaves
// the file being written as it was.
bool WriteExports(TSession& session, const RunOptions& options, bool& outOfMemory) {
    bool written = true;
    for (const NamedFile& exported : options.exports) {
        session.Control.CheckStop();
        try {
            Block* block = session.DataManager.FindBlock(exported.name);
            if (block == nullptr) {
                std::fprintf(stderr, "tondra-run: no signal named '%s' to export\n",
                             exported.name.c_str());
                written = false;
            } else if (IsWaveFileName(exported.file)) {
                written = SaveWaveFile(*block, exported.file, &session.Control) && written;
            } else if (std::unique_ptr<FileWriter> out =
                           OpenOutput(exported.file, &session.Control);
                       !WriteSamplesText(*block, *out)) {
                std::fprintf(stderr, "tondra-run: cannot write %s: %s\n", exported.file.c_str(),
                             out->Reason().c_str());
                written = false;
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    }
    return written;
}

// Long: the steps of a run in order.
// NOLINTNEXTLINE(readability-function-size,readability-function-cognitive-complexity)
int Run(int argc, char** argv) {
    std::string error;
    std::optional<RunOptions> parsed = ParseOptions(argc, argv, error);
    if (!parsed) {
        std::fprintf(stderr, "tondra-run: %s\n%s", error.c_str(), kUsage);
        return kExitUsage;
    }
    const RunOptions& options = *parsed;
    if (options.threads > 0)
        SetThreadCount(options.threads);
    // Boxes go to standard error; the channel question is answered by --channel.
    TConsoleUserInterface ui(options.channel);
    SetUserInterface(&ui);
    SetDecimalSeparator(options.separator.value_or(UserLocaleDecimalSeparator()));
    TSession session;
    CatchStopSignals(session.Control);

    std::string reason;
    std::optional<std::string> script = ReadAllBytes(options.script, reason);
    if (!script) {
        std::fprintf(stderr, "tondra-run: cannot read %s: %s\n", options.script.c_str(),
                     reason.c_str());
        return kExitFile;
    }
    // Lines and columns count from behind a byte-order mark, which no editor
    // shows.
    script->erase(0, script->size() - SkipByteOrderMark(*script).size());
    if (HoldsAZeroByte(*script, options.script, "script"))
        return kExitFile;
    // The table starts with e and Pi, as the main window's creation leaves
    // it, so that a command before the first expression statement reads them.
    TEvaluator reset(session);
    TLineList variables;
    if (options.varsFile) {
        std::optional<std::string> bytes = ReadAllBytes(*options.varsFile, reason);
        if (!bytes) {
            std::fprintf(stderr, "tondra-run: cannot read %s: %s\n", options.varsFile->c_str(),
                         reason.c_str());
            return kExitFile;
        }
        if (HoldsAZeroByte(*bytes, *options.varsFile, "variables"))
            return kExitFile;
        TVariablesFile file = ReadVariablesFile(*bytes);
        if (file.badLine != 0) {
            std::fprintf(stderr, "tondra-run: %s:%d: %s\n", options.varsFile->c_str(), file.badLine,
                         file.message.c_str());
            return kExitFile;
        }
        variables.Lines() = std::move(file.lines);
    } else {
        variables.SetText(reset.SaveVariables());
    }

    try {
        for (const NamedFile& imported : options.imports)
            if (!LoadWaveFileAs(session.DataManager, imported.file, imported.name,
                                &session.Control))
                return kExitFile;
    } catch (const RunStopped&) {
        return kExitSignalBase + StopSignal();
    }

    std::string output;
    int failOffset = 0;
    int runStatus = 0;
    try {
        std::optional<TProgressLine> progress;
        if (options.progress)
            progress.emplace(session.Control);
        if (!RunScript(session, *script, failOffset, variables, output))
            runStatus = kExitStatementFailed;
    } catch (const PlatformError& e) {
        error = e.what();
        runStatus = kExitPlatformError;
    } catch (const std::bad_alloc&) {
        error = "Out of memory";
        runStatus = kExitPlatformError;
    }

    // Each file is written on its own: memory running out for one of them
    // still lets the others be written.
    bool filesWritten = true;
    bool outOfMemory = false;
    std::string outputReason;
    auto guarded = [&outOfMemory](auto write) {
        try {
            return write();
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            return true;
        }
    };
    bool outputWritten = guarded([&] { return WriteAllBytes("-", output, outputReason); });
    if (options.saveVars) {
        if (!guarded([&] { return WriteAllBytes(*options.saveVars, variables.Text(), reason); })) {
            if (*options.saveVars == "-") {
                outputWritten = false;
                outputReason = reason;
            } else {
                std::fprintf(stderr, "tondra-run: cannot write %s: %s\n", options.saveVars->c_str(),
                             reason.c_str());
                filesWritten = false;
            }
        }
    }
    if (const int signal = StopSignal(); signal != 0) {
        if (runStatus == kExitStatementFailed) {
            int line = 0;
            int column = 0;
            LineAndColumn(*script, failOffset, line, column);
            std::fprintf(stderr, "%s:%d:%d: stopped\n", options.script.c_str(), line, column);
        }
        return kExitSignalBase + signal;
    }
    if (options.listSignals && outputWritten && !guarded([&] {
            return WriteAllBytes("-", ListSignals(session.DataManager), outputReason);
        }))
        outputWritten = false;
    if (!outputWritten) {
        std::fprintf(stderr, "tondra-run: cannot write the standard output: %s\n",
                     outputReason.c_str());
        filesWritten = false;
    }
    if (runStatus == kExitStatementFailed) {
        int line = 0;
        int column = 0;
        LineAndColumn(*script, failOffset, line, column);
        std::fprintf(stderr, "%s:%d:%d: statement failed\n", options.script.c_str(), line, column);
    } else if (runStatus == kExitPlatformError) {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    try {
        filesWritten = WriteExports(session, options, outOfMemory) && filesWritten;
    } catch (const RunStopped&) {
        return kExitSignalBase + StopSignal();
    }
    if (const int signal = StopSignal(); signal != 0)
        return kExitSignalBase + signal;
    if (outOfMemory && runStatus != kExitPlatformError) {
        std::fprintf(stderr, "Out of memory\n");
        runStatus = kExitPlatformError;
    }
    // A platform error outranks a file error, which outranks a failed statement.
    if (runStatus == kExitPlatformError || filesWritten)
        return runStatus;
    return kExitFile;
}

} // namespace

int main(int argc, char** argv) {
    IgnoreWriteSignals();
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Out of memory\n");
        return kExitPlatformError;
    }
}
