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
#include "cli/Spectrograms.h"
#include "cli/StopSignals.h"
#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "platform/FileWriter.h"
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

// Writes the --export files: audio files by their ".wav" or ".flac" ending
// in --sample-format, normalised unless --no-normalize, one sample per line
// otherwise. False when any of them could not be written;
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
            } else if (const std::optional<WaveContainer> container =
                           ContainerOfFileName(exported.file)) {
                const WaveSaveOptions save{*container, options.sampleFormat, options.normalize};
                written = SaveWaveFileAs(*block, exported.file, save, &session.Control) && written;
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

// The script's bytes from behind a byte-order mark, which no editor shows,
// so that lines and columns count from there; nullopt, after saying why,
// when it cannot be read or is no text.
std::optional<std::string> ReadScript(const std::string& fileName) {
    std::string reason;
    std::optional<std::string> script = ReadAllBytes(fileName, reason);
    if (!script) {
        std::fprintf(stderr, "tondra-run: cannot read %s: %s\n", fileName.c_str(), reason.c_str());
        return std::nullopt;
    }
    script->erase(0, script->size() - SkipByteOrderMark(*script).size());
    if (HoldsAZeroByte(*script, fileName, "script"))
        return std::nullopt;
    return script;
}

// Resets the session's table to e and Pi, as the main window's creation
// leaves it, so that a command before the first expression statement reads
// them; then fills `variables` from --vars, or from that table. False, after
// saying why, when the --vars file cannot be read.
bool ReadVariables(const RunOptions& options, TSession& session, TLineList& variables) {
    const std::string reset = ResetVariables(session);
    if (!options.varsFile) {
        variables.SetText(reset);
        return true;
    }
    std::string reason;
    std::optional<std::string> bytes = ReadAllBytes(*options.varsFile, reason);
    if (!bytes) {
        std::fprintf(stderr, "tondra-run: cannot read %s: %s\n", options.varsFile->c_str(),
                     reason.c_str());
        return false;
    }
    if (HoldsAZeroByte(*bytes, *options.varsFile, "variables"))
        return false;
    TVariablesFile file = ReadVariablesFile(*bytes);
    if (file.badLine != 0) {
        std::fprintf(stderr, "tondra-run: %s:%d: %s\n", options.varsFile->c_str(), file.badLine,
                     file.message.c_str());
        return false;
    }
    variables.Lines() = std::move(file.lines);
    return true;
}

// What running the script left: its output, and how it ended.
struct ScriptOutcome {
    std::string output;
    std::string error; // the platform error's text
    int failOffset = 0;
    int status = 0; // 0, kExitStatementFailed or kExitPlatformError
};

// Loads the --import files in order; 0, or the exit status that ends the run.
// Memory running out ends the run as a platform error in the script would
// (`outcome`), which is then not run: the output and variables are still
// written.
int ImportWaves(const RunOptions& options, TSession& session, ScriptOutcome& outcome) {
    try {
        for (const NamedFile& imported : options.imports)
            if (!LoadWaveFileAs(session.DataManager, imported.file, imported.name,
                                &session.Control))
                return kExitFile;
    } catch (const RunStopped&) {
        return kExitSignalBase + StopSignal();
    } catch (const std::bad_alloc&) {
        outcome.error = "Out of memory";
        outcome.status = kExitPlatformError;
    }
    return 0;
}

ScriptOutcome RunTheScript(const RunOptions& options, TSession& session, const std::string& script,
                           TLineList& variables) {
    ScriptOutcome outcome;
    try {
        std::optional<TProgressLine> progress;
        if (options.progress)
            progress.emplace(session.Control);
        session.StrictNames = options.strict;
        session.StrictParameters = options.strict;
        if (!RunScript(session, script, outcome.failOffset, variables, outcome.output))
            outcome.status = kExitStatementFailed;
    } catch (const PlatformError& e) {
        outcome.error = e.what();
        outcome.status = kExitPlatformError;
    } catch (const std::bad_alloc&) {
        outcome.error = "Out of memory";
        outcome.status = kExitPlatformError;
    }
    return outcome;
}

// How writing the run's files went. Each file is written on its own: memory
// running out for one of them still lets the others be written.
struct FilesOutcome {
    bool filesWritten = true;
    bool outputWritten = true;
    bool outOfMemory = false;
    std::string outputReason; // why the standard output could not be written
};

// Runs `write`, counting memory running out as written and noting it.
template <class Write> bool Guarded(FilesOutcome& files, Write write) {
    try {
        return write();
    } catch (const std::bad_alloc&) {
        files.outOfMemory = true;
        return true;
    }
}

// The output to standard output, then --save-vars.
FilesOutcome WriteOutputAndVariables(const RunOptions& options, const std::string& output,
                                     const TLineList& variables) {
    FilesOutcome files;
    files.outputWritten =
        Guarded(files, [&] { return WriteAllBytes("-", output, files.outputReason); });
    if (!options.saveVars)
        return files;
    std::string reason;
    if (Guarded(files, [&] { return WriteAllBytes(*options.saveVars, variables.Text(), reason); }))
        return files;
    if (*options.saveVars == "-") {
        files.outputWritten = false;
        files.outputReason = reason;
    } else {
        std::fprintf(stderr, "tondra-run: cannot write %s: %s\n", options.saveVars->c_str(),
                     reason.c_str());
        files.filesWritten = false;
    }
    return files;
}

// "SCRIPT:LINE:COLUMN: what" on standard error, for the script offset `offset`.
void ReportAt(const RunOptions& options, const std::string& script, int offset, const char* what) {
    int line = 0;
    int column = 0;
    LineAndColumn(script, offset, line, column);
    std::fprintf(stderr, "%s:%d:%d: %s\n", options.script.c_str(), line, column, what);
}

// --list-signals after the output, then the word on an output that could
// not be written.
void WriteSignalList(const RunOptions& options, TSession& session, FilesOutcome& files) {
    if (options.listSignals && files.outputWritten && !Guarded(files, [&] {
            return WriteAllBytes("-", ListSignals(session.DataManager), files.outputReason);
        }))
        files.outputWritten = false;
    if (!files.outputWritten) {
        std::fprintf(stderr, "tondra-run: cannot write the standard output: %s\n",
                     files.outputReason.c_str());
        files.filesWritten = false;
    }
}

// A platform error outranks a file error, which outranks a failed statement.
int ExitStatus(int runStatus, const FilesOutcome& files) {
    if (files.outOfMemory && runStatus != kExitPlatformError) {
        std::fprintf(stderr, "Out of memory\n");
        runStatus = kExitPlatformError;
    }
    if (runStatus == kExitPlatformError || files.filesWritten)
        return runStatus;
    return kExitFile;
}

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
    const TStopSignals stopSignals(session.Control);

    const std::optional<std::string> script = ReadScript(options.script);
    if (!script)
        return kExitFile;
    TLineList variables;
    if (!ReadVariables(options, session, variables))
        return kExitFile;
    ScriptOutcome outcome;
    if (const int status = ImportWaves(options, session, outcome); status != 0)
        return status;
    if (outcome.status == 0)
        outcome = RunTheScript(options, session, *script, variables);
    FilesOutcome files = WriteOutputAndVariables(options, outcome.output, variables);
    if (const int signal = StopSignal(); signal != 0) {
        if (outcome.status == kExitStatementFailed)
            ReportAt(options, *script, outcome.failOffset, "stopped");
        return kExitSignalBase + signal;
    }
    WriteSignalList(options, session, files);
    if (outcome.status == kExitStatementFailed)
        ReportAt(options, *script, outcome.failOffset, "statement failed");
    else if (outcome.status == kExitPlatformError)
        std::fprintf(stderr, "%s\n", outcome.error.c_str());
    try {
        files.filesWritten =
            WriteExports(session, options, files.outOfMemory) && files.filesWritten;
        files.filesWritten =
            WriteSpectrograms(session, options, files.outOfMemory) && files.filesWritten;
    } catch (const RunStopped&) {
        return kExitSignalBase + StopSignal();
    }
    if (const int signal = StopSignal(); signal != 0)
        return kExitSignalBase + signal;
    return ExitStatus(outcome.status, files);
}

} // namespace

int main(int argc, char** argv) {
    IgnoreWriteSignals();
    RecoverInterruptedSaves();
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Out of memory\n");
        return kExitPlatformError;
    }
}
