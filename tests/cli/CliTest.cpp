// Runs the tondra-run executable on real files and checks the bytes it
// writes and its exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Result {
    int status;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Dir = fs::temp_directory_path() /
                ("tondra-cli-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_Dir);
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    // Runs tondra-run with `args` (already quoted for the shell) and, when
    // given, `input` on standard input.
    Result Run(const std::string& args, const std::string& input = "") {
        fs::path in = m_Dir / "stdin", out = m_Dir / "stdout", err = m_Dir / "stderr";
        WriteFile(in, input);
        std::string command = std::string(TONDRA_BIN_DIR) + "/tondra-run " + args + " <" +
                              in.string() + " >" + out.string() + " 2>" + err.string();
        int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
    }

    fs::path m_Dir;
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
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Missing operand of '+'\r\nPi=3.14159265358979\r\ne=2.71828182845905\r\n"
                     "x=1\r\ny=2\r\n");
    EXPECT_EQ(r.err, kScripts + "fails.tnd:3:1: statement failed\n");

    r = Run("-", "1\r\n2\r\n  (3");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Unmatching braces\r\n");
    EXPECT_EQ(r.err, "-:3:4: statement failed\n");
}

TEST_F(CliTest, VariablesAreLoadedAndSavedLikeTheVariablesMenu) {
    WriteFile(m_Dir / "in.txt", "a=1\r\njunk\r\n\r\nb=2,5\n");
    Result r = Run("--vars " + (m_Dir / "in.txt").string() + " --save-vars " +
                       (m_Dir / "out.txt").string() + " -",
                   "c=a+b\nc\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "3\r\n");
    EXPECT_EQ(ReadFile(m_Dir / "out.txt"),
              "Pi=3.14159265358979\r\na=1\r\nb=2\r\nc=3\r\ne=2.71828182845905\r\n");
}

TEST_F(CliTest, APlatformErrorExitsWithTwoAndKeepsTheOutput) {
    Result r = Run("--save-vars - -", "a=1\n7\nb=10^400\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "7\r\nPi=3.14159265358979\r\na=1\r\ne=2.71828182845905\r\n");
    EXPECT_EQ(r.err, "Floating point overflow\n");
}

TEST_F(CliTest, FileAndUsageErrors) {
    EXPECT_EQ(Run((m_Dir / "missing.tnd").string()).status, 3);
    EXPECT_EQ(Run("--vars " + (m_Dir / "missing.txt").string() + " -", "1").status, 3);
    EXPECT_EQ(Run("--save-vars " + (m_Dir / "no/such/dir.txt").string() + " -", "1").status, 3);
    EXPECT_EQ(Run("").status, 64);
    EXPECT_EQ(Run("--bogus -").status, 64);
    EXPECT_EQ(Run("--channel middle -").status, 64);
    EXPECT_EQ(Run("a.tnd b.tnd").status, 64);
}

TEST_F(CliTest, ListsSignalsAfterTheOutput) {
    Result r = Run("--list-signals -", "1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1\r\n");
}

} // namespace
