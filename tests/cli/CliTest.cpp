// Runs the tondra-run executable on real files and checks the bytes it
// writes and its exit status.
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What one run left behind: the exit status, or -1 when the shell did not exit normally, and the
// exact bytes of both output streams, so that CR LF and LF can be told apart.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Runs the real executable through the shell, with its three standard streams as files in the
// test's folder. A second Run in the same test overwrites the stream files of the first, whose
// contents live on in its Result.
class CliTest : public ::testing::Test {
protected:
    // Runs tondra-run with `args` (already quoted for the shell) and, when
    // given, `input` on standard input.
    Result Run(const std::string& args, const std::string& input = "",
               const std::string& environment = "") {
        fs::path in = m_Dir / "stdin", out = m_Dir / "stdout", err = m_Dir / "stderr";
        WriteFile(in, input);
        // The pieces are joined without quoting: `environment` has to end with a space, and the
        // shell splits `args` into words. Standard input is redirected even when `input` is empty,
        // so a run that reads it meets the end of the file at once.
        std::string command = environment + std::string(TONDRA_BIN_DIR) + "/tondra-run " + args +
                              " <" + in.string() + " >" + out.string() + " 2>" + err.string();
        int raw = std::system(command.c_str());
        // std::system returns a wait status, not an exit code. The -1 equals no status that a test
        // expects, so an abnormal end fails the comparison.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
    }

    TTestFolder m_Folder{"cli"};
    // Declared after m_Folder because members are initialized in order of declaration and this one
    // asks m_Folder for its path.
    const fs::path m_Dir = m_Folder.Path();
};

const std::string kScripts = std::string(TONDRA_TEST_DATA) + "/scripts/";

TEST_F(CliTest, RunsAScriptFileToTheExactOutput) {
    Result r = Run(kScripts + "basic.tnd");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, ReadFile(kScripts + "basic.expected"));
    EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, AFailedStatementNamesItsLineAndColumn) {
    // LF, CR and CR LF each end a line: 'z=x+' starts line 3, column 1.
    Result r = Run("--save-vars - " + kScripts + "fails.tnd");
    // Status 1 stands for a failed statement. The variables assigned before it are still saved,
    // here to standard output because of the "-".
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Missing operand of '+'\r\nPi=3.14159265358979\r\ne=2.71828182845905\r\n"
                     "x=1\r\ny=2\r\n");
    EXPECT_EQ(r.err, kScripts + "fails.tnd:3:1: statement failed\n");

    r = Run("-", "1\r\n2\r\n  (3");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Unmatching braces\r\n");
    // The unclosed bracket is reported at the last character of the text: two blanks, then "(" in
    // column 3 and "3" in column 4.
    EXPECT_EQ(r.err, "-:3:4: statement failed\n");

    // The LF of a CR LF still ends the line it closes.
    r = Run("-", "1\r\n(2\r\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "-:2:4: statement failed\n");
}

// With a point as the decimal separator "2,5" is read up to the comma, so b is 2 and c is 3. The
// line without "=" and the empty line are passed over without an error, and the saved text has CR
// LF throughout although the input mixes line ends.
TEST_F(CliTest, VariablesAreLoadedAndSavedLikeTheVariablesMenu) {
    WriteFile(m_Dir / "in.txt", "a=1\r\njunk\r\n\r\nb=2,5\n");
    Result r = Run("--vars " + (m_Dir / "in.txt").string() + " --save-vars " +
                       (m_Dir / "out.txt").string() + " -",
                   "c=a+b\nc\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "3\r\n");
    // The names are in byte order, capitals first: Pi stands before a, and e after c.
    EXPECT_EQ(ReadFile(m_Dir / "out.txt"),
              "Pi=3.14159265358979\r\na=1\r\nb=2\r\nc=3\r\ne=2.71828182845905\r\n");
}

TEST_F(CliTest, CommandsBeforeTheFirstExpressionStatementReadEAndPi) {
    for (const std::string& vars : {std::string(), "--vars " + (m_Dir / "in.txt").string() + " "}) {
        // The temporary stream is destroyed at the end of this statement, so the file is complete
        // and closed before tondra-run opens it.
        std::ofstream(m_Dir / "in.txt") << "a=2\n";
        Result r = Run(vars + "-", "!create(t; 2)\n!Fill(t; Pi*e)\n[t:0]\n");
        EXPECT_EQ(r.status, 0) << vars;
        // Pi * e is 8.53973 to six digits. Were the two names still unset when the commands run, t
        // would be filled with 0 instead.
        EXPECT_EQ(r.out, "8.53973\r\n") << vars;
    }
}

// --strict: a name neither the variables file nor a statement gave a value
// fails the statement that reads it; without it the name reads 0.
TEST_F(CliTest, StrictNamesFailTheStatementReadingAnUnknownName) {
    WriteFile(m_Dir / "in.txt", "a=2\r\n");
    const std::string vars = "--vars " + (m_Dir / "in.txt").string() + " --save-vars - ";
    Result r = Run("--strict " + vars + "-", "!create(t; a)\nb=a*3\nb\nc=b+zz\nc\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "6\r\nzz is not defined\r\nPi=3.14159265358979\r\na=2\r\nb=6\r\n"
                     "e=2.71828182845905\r\n");
    EXPECT_EQ(r.err, "-:4:1: statement failed\n");
    r = Run(vars + "-", "c=zz+1\n");
    EXPECT_EQ(r.status, 0);
    // Reading the unknown name without --strict also creates it, so it turns up among the saved
    // variables.
    EXPECT_NE(r.out.find("zz=0\r\n"), std::string::npos);
}

// --strict also refuses a call that leaves out a parameter whose remembered
// value is not its default; without it the range of the earlier call stays.
TEST_F(CliTest, StrictRefusesALeftOutRememberedParameter) {
    const std::string script =
        "!create(a; 100)\n!create(b; 100000)\n!Formula(a; 2; 0; 500)\n!Formula(b; 2)\n[b:50000]\n";
    Result r = Run("--strict -", script);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.out,
        "Formula leaves out last, which keeps 99 from an earlier call (its default is -1)\r\n");
    EXPECT_EQ(r.err, "-:4:1: statement failed\n");
    r = Run("-", script);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0\r\n");
}

TEST_F(CliTest, APlatformErrorExitsWithTwoAndKeepsTheOutput) {
    // 10^400 is beyond the largest double, about 1.8 * 10^308. Such an error has a status of its
    // own, 2, and its message carries no script position; what was printed and assigned before it
    // is kept.
    Result r = Run("--save-vars - -", "a=1\n7\nb=10^400\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "7\r\nPi=3.14159265358979\r\na=1\r\ne=2.71828182845905\r\n");
    EXPECT_EQ(r.err, "Floating point overflow\n");
}

TEST_F(CliTest, ExhaustedMemoryExitsWithTwoAndKeepsTheOutput) {
    // 64 signals of 2^31-1 samples are a terabyte: beyond any machine's budget.
    std::string script = "a=1\n7\n";
    // The two letters make 64 different names: i = 0 gives sAa, i = 25 gives sZa, i = 26 gives sAb
    // and i = 63 gives sLc. A repeated name might replace an earlier signal and lower the total
    // asked for.
    for (int i = 0; i < 64; ++i)
        script += "!create(s" + std::string(1, static_cast<char>('A' + i % 26)) +
                  std::string(1, static_cast<char>('a' + i / 26)) + "; 2^31-1)\n";
    Result r = Run("--save-vars - -", script + "b=2\n");
    EXPECT_EQ(r.status, 2);
    // b is missing from the list, which shows that the run ended at the command that found no
    // memory.
    EXPECT_EQ(r.out, "7\r\nPi=3.14159265358979\r\na=1\r\ne=2.71828182845905\r\n");
    EXPECT_EQ(r.err, "Out of memory\n");
}

// Two kinds of failure are kept apart: 3 for a file that cannot be read or written, 64 for a
// command line that makes no sense, such as no script, two scripts, or an unknown option or value.
TEST_F(CliTest, FileAndUsageErrors) {
    Result missing = Run((m_Dir / "missing.tnd").string());
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err, "tondra-run: cannot read " + (m_Dir / "missing.tnd").string() +
                               ": No such file or directory\n");
    EXPECT_EQ(Run("--vars " + (m_Dir / "missing.txt").string() + " -", "1").status, 3);
    EXPECT_EQ(Run("--save-vars " + (m_Dir / "no/such/dir.txt").string() + " -", "1").status, 3);
    EXPECT_EQ(Run("").status, 64);
    EXPECT_EQ(Run("--bogus -").status, 64);
    EXPECT_EQ(Run("--channel middle -").status, 64);
    EXPECT_EQ(Run("a.tnd b.tnd").status, 64);
    // Just below and just above the range, a number with trailing text, and a negative one: a
    // parser that stops at the first non-digit would accept "2x" as 2.
    for (const char* threads : {"0", "257", "2x", "-1"}) {
        const Result bad = Run(std::string("--threads ") + threads + " -", "1");
        EXPECT_EQ(bad.status, 64) << threads;
        EXPECT_NE(bad.err.find("--threads takes a whole number from 1 to 256"), std::string::npos);
    }
    EXPECT_EQ(Run("--threads 3 -", "1").out, "1\r\n");

    // A file error outranks a failed statement, which is still named.
    Result r = Run("--save-vars " + (m_Dir / "no/such/dir.txt").string() + " -", "1\nq=zz(1)");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "1\r\nUnknown function zz\r\n");
    EXPECT_EQ(r.err, "tondra-run: cannot write " + (m_Dir / "no/such/dir.txt").string() +
                         ": No such file or directory\n-:2:1: statement failed\n");
}

TEST_F(CliTest, AScriptWithAZeroByteIsRefusedUnrun) {
    // Such as a UTF-16 file: the run would otherwise stop silently at the
    // first zero byte and report success.
    Result r = Run("-", std::string("2\0+\0003\0\n\0", 8));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tondra-run: -:1:2: a zero byte; not a script text\n");
}

TEST_F(CliTest, AFolderOrAFullOutputIsAFileError) {
    // A folder opens like a file but gives no bytes.
    EXPECT_EQ(Run(m_Dir.string()).status, 3);
    Result folder = Run("--vars " + m_Dir.string() + " -", "1");
    EXPECT_EQ(folder.status, 3);
    EXPECT_EQ(folder.err, "tondra-run: cannot read " + m_Dir.string() + ": Is a directory\n");

    WriteFile(m_Dir / "two.tnd", "2");
    // /dev/full accepts the open and fails the writes with "no space left". The three options
    // change what is written last: the script's result, the variables or the signal list. Buffered
    // output may meet the error only when it is flushed, so success must not be reported before
    // that.
    for (const std::string options : {"", "--save-vars - ", "--list-signals "}) {
        std::string command = std::string(TONDRA_BIN_DIR) + "/tondra-run " + options +
                              (m_Dir / "two.tnd").string() + " >/dev/full 2>/dev/null";
        int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 3) << options << raw;
    }
}

TEST_F(CliTest, AWriteThatFailsLeavesTheOldFile) {
    // A file size limit of 512 bytes makes every longer write fail part way.
    fs::path vars = m_Dir / "vars.txt", csv = m_Dir / "s.csv";
    WriteFile(vars, "old=1\r\n");
    WriteFile(csv, "7\n");
    // Each of the 26 variables takes 21 bytes when saved, "a=0.123456789012345" and CR LF, so 546
    // bytes in all exceed the limit. The 300 samples, "0" and LF each, take 600.
    std::string script;
    for (char c = 'a'; c <= 'z'; ++c)
        script += std::string(1, c) + "=0.123456789012345\n";
    WriteFile(m_Dir / "long.tnd", script + "!create(s;300)\n");
    // SIGXFSZ is not ignored here: tondra-run must ignore it itself and
    // report the failed writes.
    std::string command = "ulimit -f 1; " + std::string(TONDRA_BIN_DIR) +
                          "/tondra-run --save-vars " + vars.string() +
                          " --export s=" + csv.string() + " " + (m_Dir / "long.tnd").string() +
                          " 2>" + (m_Dir / "err").string();
    // The limit is set inside the child shell and ends with it, so the test process can still
    // write its own files.
    int raw = std::system(("sh -c \"" + command + "\"").c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 3) << raw;
    // Both messages are expected: the failure of the first file does not keep the second from
    // being tried.
    EXPECT_EQ(ReadFile(m_Dir / "err"), "tondra-run: cannot write " + vars.string() +
                                           ": File too large\ntondra-run: cannot write " +
                                           csv.string() + ": File too large\n");
    // Removed before the count below, which then covers vars.txt, s.csv and long.tnd. Run is not
    // used in this test, so its stream files are not in the folder.
    fs::remove(m_Dir / "err");
    EXPECT_EQ(ReadFile(vars), "old=1\r\n");
    EXPECT_EQ(ReadFile(csv), "7\n");
    EXPECT_TRUE(fs::exists(m_Dir / "long.tnd"));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_Dir))
        ++files;
    EXPECT_EQ(files, 3) << "a temporary file was left behind";
}

TEST_F(CliTest, DevStdoutContinuesTheOutputFile) {
    // Standard output is a file here: /dev/stdout names that file, which
    // must not be written over from its start.
    Result r = Run("--save-vars /dev/stdout --export s=/dev/stdout -", "!create(s;2)\n1");
    EXPECT_EQ(r.status, 0) << r.err;
    // Opening /dev/stdout on a regular file gives a new position at its start, where the variables
    // would overwrite the "1". The order is fixed too: script output, then variables, then
    // exports, whose lines end in LF alone.
    EXPECT_EQ(r.out, "1\r\nPi=3.14159265358979\r\ne=2.71828182845905\r\n0\n0\n");
}

TEST_F(CliTest, AClosedPipeIsAFileErrorAndTheFilesAreStillWritten) {
    // More output than a pipe holds, so that the write meets the closed end
    // once head has its byte.
    std::string script = "a=2\n!create(s;3)\n";
    // The output is 30000 lines of 3 bytes, 90000 bytes, while a pipe holds 65536 by default on
    // Linux.
    for (int i = 0; i < 30000; ++i)
        script += "1\n";
    WriteFile(m_Dir / "long.tnd", script);
    const fs::path vars = m_Dir / "vars.txt", csv = m_Dir / "s.csv", status = m_Dir / "status";
    std::string command = "(" + std::string(TONDRA_BIN_DIR) + "/tondra-run --save-vars " +
                          vars.string() + " --export s=" + csv.string() + " " +
                          (m_Dir / "long.tnd").string() + " 2>" + (m_Dir / "err").string() +
                          "; echo $? >" + status.string() + ") | head -c 1 >/dev/null";
    // Single quotes keep the outer shell from expanding "$?" too early. The status of a pipeline
    // is that of head, so tondra-run's own status has to go through a file.
    ASSERT_EQ(std::system(("sh -c '" + command + "'").c_str()), 0);
    // A process killed by SIGPIPE would show 141 here; 3 means that the write error was received
    // and reported.
    EXPECT_EQ(ReadFile(status), "3\n");
    EXPECT_EQ(ReadFile(m_Dir / "err"),
              "tondra-run: cannot write the standard output: Broken pipe\n");
    EXPECT_EQ(ReadFile(vars), "Pi=3.14159265358979\r\na=2\r\ne=2.71828182845905\r\n");
    EXPECT_EQ(ReadFile(csv), "0\n0\n0\n");
}

TEST_F(CliTest, TheTextExportNeedsNoMemoryForItsText) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
    // 2^22 samples of 1/3 are 32 MiB as doubles and 80 MiB as text: in 160
    // MiB of address space the text fits only in pieces.
    const fs::path csv = m_Dir / "s.csv";
    WriteFile(m_Dir / "big.tnd", "!create(s; 2^22)\n!AddVal(s; 1/3)\n");
    // ulimit -v counts in KiB: 163840 of them are 160 MiB.
    std::string command = "ulimit -v 163840; " + std::string(TONDRA_BIN_DIR) +
                          "/tondra-run --export s=" + csv.string() + " " +
                          (m_Dir / "big.tnd").string();
    int raw = std::system(("sh -c \"" + command + "\"").c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
    // 17 significant digits are enough to read a double back unchanged. With the LF a line has 20
    // bytes, and 2^22 lines are 83886080 bytes.
    EXPECT_EQ(fs::file_size(csv), (1u << 22) * std::string("0.33333333333333331\n").size());
}

TEST_F(CliTest, AnExportThatRunsOutOfMemoryEndsWithTwoAndTheNextIsWritten) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
    // A file in a read-only folder is written in place, its new content
    // gathered in memory first: 80 MiB of text do not fit into 160 MiB of
    // address space beside the signal. Root may write into any folder, so
    // it runs tondra-run as another user.
    const fs::path folder = m_Dir / "ro", kept = folder / "kept.csv", next = m_Dir / "next.csv";
    fs::create_directory(folder);
    WriteFile(kept, "old\n");
    WriteFile(m_Dir / "big.tnd", "!create(s; 2^22)\n!AddVal(s; 1/3)\n");
    // The file itself may be written by anyone, but its folder below may not, so no temporary file
    // can be made beside it and renamed over it. m_Dir is opened to all because the other user has
    // to create next.csv there.
    fs::permissions(kept, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                             fs::perms::others_exec));
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    fs::permissions(m_Dir, fs::perms::all);
    const std::string user =
        geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // The limit is set before the change of user and is inherited by both programs that follow.
    std::string command = "ulimit -v 163840; " + user + std::string(TONDRA_BIN_DIR) +
                          "/tondra-run --export s=" + kept.string() +
                          " --export s=" + next.string() + " " + (m_Dir / "big.tnd").string() +
                          " 2>" + (m_Dir / "err").string();
    int raw = std::system(("sh -c \"" + command + "\"").c_str());
    // Write permission comes back before any check, since removing the test folder means deleting
    // kept.csv from this one.
    fs::permissions(folder, fs::perms::all);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << raw << ReadFile(m_Dir / "err");
    EXPECT_EQ(ReadFile(m_Dir / "err"), "Out of memory\n");
    // The old text survives because memory runs out while the new content is still being gathered,
    // before the file is touched. The second export goes to a writable folder and succeeds, yet
    // the status stays 2.
    EXPECT_EQ(ReadFile(kept), "old\n");
    EXPECT_EQ(fs::file_size(next), (1u << 22) * std::string("0.33333333333333331\n").size());
}

TEST_F(CliTest, AScriptBeyondTheMemoryLimitEndsWithTwoAndSavesTheVariables) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
    // A million terms are a 5 MB script and a tree and program of 600 MB:
    // in 384 MiB of address space the budget (half of it) refuses them,
    // and the statements before it stay done.
    std::string script = "a=1\n!create(s; 1000)\n!Formula(s; x*2";
    for (int i = 1; i < 1000000; ++i)
        script += "+x*2";
    WriteFile(m_Dir / "big.tnd", script + ")\nb=2\n");
    const fs::path vars = m_Dir / "vars.txt";
    std::string command = "ulimit -v 393216; " + std::string(TONDRA_BIN_DIR) +
                          "/tondra-run --save-vars " + vars.string() + " " +
                          (m_Dir / "big.tnd").string() + " 2>" + (m_Dir / "err").string();
    int raw = std::system(("sh -c \"" + command + "\"").c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << raw << ReadFile(m_Dir / "err");
    EXPECT_EQ(ReadFile(m_Dir / "err"), "Out of memory\n");
    EXPECT_EQ(ReadFile(vars), "Pi=3.14159265358979\r\na=1\r\ne=2.71828182845905\r\n");
}

TEST_F(CliTest, AnImportBeyondTheMemoryLimitEndsWithTwoAndSavesTheVariables) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
    // 2^24 samples are a 32 MiB wave file and 128 MiB as a signal: more
    // than the budget of 195 MiB of address space. The script does not run;
    // the variables of --vars are written as read, and the exports of what
    // there is.
    const fs::path wave = m_Dir / "big.wav", vars = m_Dir / "vars.txt", out = m_Dir / "t.txt";
    ASSERT_EQ(Run("--export s=" + wave.string() + " -", "!create(s; 2^24)\n[s:1] = 1\n").status, 0);
    WriteFile(m_Dir / "in.txt", "a=2\r\n");
    WriteFile(m_Dir / "a.tnd", "b=3\n!create(t; 2)\n");
    std::string command = "ulimit -v 200000; " + std::string(TONDRA_BIN_DIR) +
                          "/tondra-run --import s=" + wave.string() + " --vars " +
                          (m_Dir / "in.txt").string() + " --save-vars " + vars.string() +
                          " --export t=" + out.string() + " " + (m_Dir / "a.tnd").string() + " 2>" +
                          (m_Dir / "err").string();
    int raw = std::system(("bash -c \"" + command + "\"").c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << raw << ReadFile(m_Dir / "err");
    EXPECT_EQ(ReadFile(m_Dir / "err"),
              "Out of memory\ntondra-run: no signal named 't' to export\n");
    EXPECT_EQ(ReadFile(vars), "a=2\r\n");
}

// A German locale (its separator is ",") compiled into `dir`; false when
// this machine cannot compile one.
bool CompileGermanLocale(const fs::path& dir) {
    fs::create_directories(dir);
    // An output name with a slash makes localedef write to that path instead of the system's
    // locale archive, so no special rights are needed.
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    std::system(command.c_str());
    // The compiled folder decides, not the exit status, which can be nonzero for mere warnings
    // although the locale was written.
    return fs::exists(dir / "de_DE.UTF-8");
}

TEST_F(CliTest, TheDecimalSeparatorComesFromTheLocaleOrTheOption) {
    WriteFile(m_Dir / "in.txt", "x=1,5\r\n");
    const std::string vars = "--vars " + (m_Dir / "in.txt").string() + " --save-vars - ";
    // One run: the variables set in front of the command, the option, and the expected output.
    // Both prefixes carry their own trailing space. A point stops the reading of "1,5" at the
    // comma, so x * 2 is 2; a comma makes it 3.
    struct Case {
        std::string environment;
        std::string option;
        std::string out;
    };
    std::vector<Case> cases = {
        {"LC_ALL=C ", "", "2\r\nPi=3.14159265358979\r\ne=2.71828182845905\r\nx=1\r\n"},
        {"LC_ALL=C ", "--decimal-separator , ",
         "3\r\nPi=3,14159265358979\r\ne=2,71828182845905\r\nx=1,5\r\n"},
    };
    if (const fs::path locales = m_Dir / "locales"; CompileGermanLocale(locales)) {
        // The C library keeps the LOCPATH it parsed to the end, which the
        // leak checker of the sanitizer build would count.
        const std::string path = "ASAN_OPTIONS=detect_leaks=0 LOCPATH=" + locales.string() + " ";
        const std::string german = path + "LC_ALL=de_DE.UTF-8 ";
        cases.push_back(
            {german, "", "3\r\nPi=3,14159265358979\r\ne=2,71828182845905\r\nx=1,5\r\n"});
        // An empty LC_ALL counts as unset, which lets LANG take effect. The case after this one
        // shows the option outranking the locale.
        cases.push_back({path + "LANG=de_DE.UTF-8 LC_ALL= ", "",
                         "3\r\nPi=3,14159265358979\r\ne=2,71828182845905\r\nx=1,5\r\n"});
        cases.push_back({german, "--decimal-separator . ",
                         "2\r\nPi=3.14159265358979\r\ne=2.71828182845905\r\nx=1\r\n"});
    } else {
        std::cout << "no German locale could be compiled: only the option is tested\n";
    }
    for (const Case& c : cases) {
        Result r = Run(c.option + vars + "-", "x*2", c.environment);
        EXPECT_EQ(r.status, 0) << c.environment << c.option << r.err;
        EXPECT_EQ(r.out, c.out) << c.environment << c.option;
    }
    // The quotes are for the shell, which would otherwise end the command at the semicolon.
    EXPECT_EQ(Run("--decimal-separator ';' -", "1").status, 64);
}

TEST_F(CliTest, AByteOrderMarkIsNoPartOfTheText) {
    // The literal is split because a hex escape takes as many hex digits as follow: the "a" would
    // become part of "\xBF". The same holds for the "b" of the script below.
    WriteFile(m_Dir / "in.txt", "\xEF\xBB\xBF"
                                "a=2\r\n");
    Result r = Run("--vars " + (m_Dir / "in.txt").string() + " -", "\xEF\xBB\xBF"
                                                                   "b=a\nb+1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3\r\n");
    // Nor does it count as a column.
    r = Run("-", "\xEF\xBB\xBF"
                 "zz(1)");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "-:1:1: statement failed\n");
}

TEST_F(CliTest, AVariablesFileThatCannotBeLoadedIsAFileError) {
    const fs::path zero = m_Dir / "zero.txt", bad = m_Dir / "vars.txt";
    // The explicit length keeps the text after the zero byte: 5 bytes for the first line and 6 for
    // the second, where the zero is in column 2.
    WriteFile(zero, std::string("a=1\r\nb\0=2\r\n", 11));
    WriteFile(bad, "a=1\r\njunk\r\n\r\n x1 =5\r\ny2=3\n");
    Result r = Run("--vars " + zero.string() + " -", "1");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tondra-run: " + zero.string() + ":2:2: a zero byte; not a variables text\n");
    r = Run("--vars " + bad.string() + " -", "1");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tondra-run: " + bad.string() + ":4: Invalid variable name 'x1'\n");
}

const std::string kWaves = std::string(TONDRA_TEST_DATA) + "/../wave/data/";

TEST_F(CliTest, ImportsListsAndExportsSignals) {
    fs::path csv = m_Dir / "w.csv", wav = m_Dir / "w.wav";
    Result r = Run("--import w=" + kWaves +
                       "s16_stereo.wav --channel right --list-signals --export w=" + csv.string() +
                       " --export w=" + wav.string() + " --save-vars - -",
                   "[w:0]");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.out.find('\t'), std::string::npos);
    // The list comes last and its lines end in LF alone, so the last CR LF closes the variables
    // and the list starts right after it.
    std::string listing = r.out.substr(r.out.rfind("\r\n") + 2);
    EXPECT_EQ(listing.substr(0, 2), "w\t");
    EXPECT_NE(listing.find("\tsec\ttime\n"), std::string::npos);
    std::string samples = ReadFile(csv);
    EXPECT_EQ(r.out.substr(0, r.out.find("\r\n")), samples.substr(0, samples.find('\n')));

    // The wave written reads back as the same samples scaled to full range.
    Result again = Run("--import v=" + wav.string() + " --list-signals -", "");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out.substr(0, 2), "v\t");

    Result left = Run("--import w=" + kWaves + "s16_stereo.wav --channel left -", "[w:0]");
    EXPECT_EQ(left.status, 0);
    EXPECT_NE(left.out, r.out.substr(0, r.out.find("\r\n") + 2));
}

TEST_F(CliTest, ListsEverySignalInRegistryOrder) {
    Result r = Run("--list-signals --save-vars - -",
                   "!create(s; 8; 1/10; ms)\n!create(S; 4)\n!FFT(S)\n!create(p; 4)\n!SXX(p)\n");
    EXPECT_EQ(r.status, 0);
    // The order is by name in bytes, not by creation: S, p, s. S has 4 samples at the default step
    // 1, so its transform has the step 1 / (4 * 1) = 0.25 Hz. The step 1/10 is written with 17
    // digits.
    EXPECT_EQ(r.out, "Pi=3.14159265358979\r\ne=2.71828182845905\r\n"
                     "S\t4\t0\t0.25\tHz\tcomplex\n"
                     "p\t4\t0\t1\tsec\tpower\n"
                     "s\t8\t0\t0.10000000000000001\tms\ttime\n");
}

// The low `bytes` bytes of `value`, lowest first, as wave files store numbers: 8000 is 0x1F40 and
// gives 40 1F. At most 4 bytes, since a 32-bit value must not be shifted by 32 or more.
std::string Le(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

// A mono wave file at 8000 Hz with `bits` per sample: the format chunk of
// `tag`, extended by `extension`, then the data.
std::string WaveFile(uint16_t tag, uint16_t bits, const std::string& extension,
                     const std::string& data) {
    // Byte rate and frame size follow from one channel: 16 bits give 16000 bytes a second and
    // frames of 2 bytes.
    std::string fmt = Le(tag, 2) + Le(1, 2) + Le(8000, 4) + Le(8000 * bits / 8, 4) +
                      Le(bits / 8, 2) + Le(bits, 2) + extension;
    std::string chunks = "fmt " + Le(static_cast<uint32_t>(fmt.size()), 4) + fmt + "data" +
                         Le(static_cast<uint32_t>(data.size()), 4) + data;
    // The outer size leaves out "RIFF" and itself but includes the 4 bytes of "WAVE". No pad byte
    // is added, so `data` should have an even length, as it has in the calls below.
    return "RIFF" + Le(static_cast<uint32_t>(chunks.size() + 4), 4) + "WAVE" + chunks;
}

TEST_F(CliTest, ImportsExtensibleAndCompandedFilesAndRefusesUndecodableOnes) {
    // 0.5 and -0.25 as 32-bit floats in the extensible format.
    const std::string floats = Le(0x3F000000, 4) + Le(0xBE800000, 4);
    // The length is given because the first byte is zero. These 12 bytes complete the extension,
    // whose leading 22 counts what follows it: 2 + 4 + 4 + 12.
    const std::string subformat =
        std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
    WriteFile(
        m_Dir / "float.wav",
        WaveFile(0xFFFE, 32, Le(22, 2) + Le(32, 2) + Le(4, 4) + Le(3, 4) + subformat, floats));
    Result r = Run("--import w=" + (m_Dir / "float.wav").string() + " -", "[w:0]\n[w:1]");
    EXPECT_EQ(r.status, 0) << r.err;
    // Floats are scaled by 32768 to the range of 16-bit samples: 0.5 becomes 16384 and -0.25
    // becomes -8192.
    EXPECT_EQ(r.out, "16384\r\n-8192\r\n");

    const fs::path alaw = m_Dir / "alaw.wav";
    WriteFile(alaw, WaveFile(6, 8, Le(0, 2), "\x55\xd5"));
    r = Run("--import w=" + alaw.string() + " -", "[w:0]\n[w:1]");
    EXPECT_EQ(r.status, 0) << r.err;
    // The two codes differ in their top bit, which is the sign, so the values are equal in size
    // and opposite.
    EXPECT_EQ(r.out, "-8\r\n8\r\n");

    // Reported once, with the layout found and why it cannot be read.
    const fs::path half = m_Dir / "half.wav";
    WriteFile(half, WaveFile(3, 16, Le(0, 2), "\x01\x02"));
    r = Run("--import w=" + half.string() + " -", "1");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: Can not load " + half.string() +
                         ": a wave file of 1 channel of 16-bit float samples in frames of 2 bytes: "
                         "float samples have 32 or 64 bits\n");
}

TEST_F(CliTest, SignalFileErrorsExitWithThree) {
    Result r = Run("--import w=" + (m_Dir / "none.wav").string() + " -", "1");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Can not load " + (m_Dir / "none.wav").string()), std::string::npos);

    r = Run("--export nosuch=" + (m_Dir / "x.csv").string() + " -", "1");
    EXPECT_EQ(r.status, 3);
    // Imports come before the script and exports after it: a failed import leaves the output
    // empty, while here the script has already printed its result.
    EXPECT_EQ(r.out, "1\r\n");
    EXPECT_FALSE(fs::exists(m_Dir / "x.csv"));

    r = Run("--import w=" + kWaves + "u8_mono.wav --export w=" + (m_Dir / "no/dir/x.wav").string() +
                " -",
            "");
    EXPECT_EQ(r.status, 3);
}

// Any channel by number; the samples as they are into FLAC and 24-bit wave
// files, which read back to the same values.
TEST_F(CliTest, ChannelsByNumberAndExportsInEveryFormat) {
    const fs::path quad = m_Dir / "quad.wav";
    std::string frames;
    // Two frames of four channels, so channel 3 holds 3 and -7. The cast gives the two's
    // complement: -5 becomes 0xFFFB, stored as FB FF.
    for (int v : {1, 2, 3, 4, -5, -6, -7, -8})
        frames += Le(static_cast<uint16_t>(v), 2);
    WriteFile(quad, "RIFF" + Le(36 + 16, 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(4, 2) +
                        Le(8000, 4) + Le(64000, 4) + Le(8, 2) + Le(16, 2) + "data" + Le(16, 4) +
                        frames);
    const fs::path flac = m_Dir / "w.FLAC", deep = m_Dir / "deep.wav";
    // The export follows the script, so it contains the 0.25 assigned to the second sample. 24
    // bits leave 8 bits below a 16-bit unit, steps of 1/256, and 0.25 is exactly 64 of them.
    // Without --no-normalize the samples would be scaled to full range and read back differently.
    Result r = Run("--import w=" + quad.string() + " --channel 3 --export w=" + flac.string() +
                       " --export w=" + deep.string() + " --sample-format 24 --no-normalize -",
                   "[w:0]\n[w:1]\n[w:1] = 0.25");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3\r\n-7\r\n");
    for (const fs::path& file : {flac, deep}) {
        Result back = Run("--import v=" + file.string() + " -", "[v:0]\n[v:1]");
        EXPECT_EQ(back.out, "3\r\n0.25\r\n") << file;
    }

    r = Run("--import w=" + quad.string() + " --channel 5 -", "1");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err,
              "Error: Can not load " + quad.string() + ": there is no channel 5 among its 4\n");
    r = Run("--import w=" + quad.string() + " --export w=" + flac.string() +
                " --sample-format float -",
            "");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Error: Can not write " + flac.string() +
                         ": FLAC holds 16- or 24-bit samples, no float\n");
    EXPECT_EQ(Run("--sample-format 32 -").status, 64);
    EXPECT_EQ(Run("--channel 0 -").status, 64);
}

} // namespace
