// tondra-run stopped by a signal: during a long statement and during a large
// export it writes its output and --save-vars, leaves no temporary file and
// the old export file as it was, and exits with 128 + the signal's number;
// --progress shows the statement on a terminal; a signal that comes as the
// run ends (TONDRA_LATE_SIGNAL_TRIALS trials, from a fixed seed) stops it or
// ends the program by the signal, never worse.
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CliStopTest : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& bytes) {
        fs::path path = m_Dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Starts tondra-run with `args`, standard output and error into files,
    // and the stop signals at their default action whatever ctest left.
    pid_t Start(const std::vector<std::string>& args) {
        std::vector<std::string> all = {std::string(TONDRA_BIN_DIR) + "/tondra-run"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, (m_Dir / "stdout").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, 2, (m_Dir / "stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&defaults, s);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &files, &attr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
        return pid;
    }

    static int Wait(pid_t pid) {
        int raw = 0;
        waitpid(pid, &raw, 0);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
    }

    // Names in the folder that start with "." (the writers' temporaries).
    std::vector<std::string> Hidden() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Dir))
            if (entry.path().filename().string()[0] == '.')
                names.push_back(entry.path().filename().string());
        return names;
    }

    TTestFolder m_Folder{"stop"};
    const fs::path m_Dir = m_Folder.Path();
};

// A convolution of about 2 * 10^12 multiply-adds: far longer than the test,
// also on many cores.
const char* const kLongScript = "x = 5\n1+1\n!create(a; 2000000)\n!create(k; 1000001)\n"
                                "!Fill(a; 1)\n!Fill(k; 1)\n!Convolution(k; a)\ny = 7\n";

TEST_F(CliStopTest, ASignalDuringALongStatementStopsTheRun) {
    struct Case {
        int signal;
        int status;
    };
    for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
        const fs::path script = Write("long.tnd", kLongScript);
        const fs::path vars = m_Dir / "vars.txt";
        fs::remove(vars);
        const pid_t pid = Start({"--save-vars", vars.string(), "--export",
                                 "a=" + (m_Dir / "a.csv").string(), script.string()});
        // Long enough for the statements before the convolution, also under
        // ThreadSanitizer on a busy machine.
        std::this_thread::sleep_for(2500ms);
        kill(pid, c.signal);
        EXPECT_EQ(Wait(pid), c.status) << c.signal;
        EXPECT_EQ(ReadFile(m_Dir / "stdout"), "2\r\nStopped\r\n") << c.signal;
        EXPECT_EQ(ReadFile(m_Dir / "stderr"), script.string() + ":7:1: stopped\n") << c.signal;
        const std::string saved = ReadFile(vars);
        EXPECT_NE(saved.find("x=5\r\n"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("y="), std::string::npos) << saved;
        EXPECT_FALSE(fs::exists(m_Dir / "a.csv")) << c.signal;
        EXPECT_TRUE(Hidden().empty()) << c.signal;
    }
}

TEST_F(CliStopTest, ASignalDuringALargeExportLeavesTheOldFile) {
    const fs::path script = Write("big.tnd", "v = 3\n!create(s; 2^26; 1/44100)\n!Fill(s; 0.5)\n");
    const fs::path wave = Write("out.wav", "the old content");
    const fs::path vars = m_Dir / "vars.txt";
    const pid_t pid =
        Start({"--save-vars", vars.string(), "--export", "s=" + wave.string(), script.string()});
    // The export has begun once it holds a temporary file in the folder
    // that grows past a megabyte (not that of --save-vars, which is small).
    auto exporting = [this, pid] {
        std::error_code error;
        const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
        for (const auto& fd : fs::directory_iterator(fds, error)) {
            const std::string target = fs::read_symlink(fd.path(), error).string();
            if (target.rfind(m_Dir.string() + "/", 0) == 0 &&
                target.find("(deleted)") != std::string::npos &&
                fs::file_size(fd.path(), error) > (1u << 20))
                return true;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!exporting() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(exporting()) << "the export never started";
    kill(pid, SIGINT);
    EXPECT_EQ(Wait(pid), 130);
    EXPECT_EQ(ReadFile(wave), "the old content");
    EXPECT_TRUE(Hidden().empty());
    EXPECT_EQ(ReadFile(m_Dir / "stdout"), "");
    EXPECT_NE(ReadFile(vars).find("v=3\r\n"), std::string::npos);
}

TEST_F(CliStopTest, ProgressShowsTheRunningStatementOnATerminal) {
    const fs::path script = Write("long.tnd", kLongScript);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            signal(s, SIG_DFL);
        const std::string program = std::string(TONDRA_BIN_DIR) + "/tondra-run";
        execl(program.c_str(), program.c_str(), "--progress", script.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    fcntl(master, F_SETFL, O_NONBLOCK);
    while (shown.find("statement 7 of 8") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        char buffer[256];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0)
            shown.append(buffer, static_cast<std::size_t>(got));
        else
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_NE(shown.find("statement 7 of 8"), std::string::npos) << shown;
    kill(pid, SIGINT);
    EXPECT_EQ(Wait(pid), 130);
    close(master);
}

TEST_F(CliStopTest, ProgressWritesNothingWhenStandardErrorIsNoTerminal) {
    const fs::path script = Write("short.tnd", "1+1\n!create(a; 1000)\n");
    EXPECT_EQ(Wait(Start({"--progress", script.string()})), 0);
    EXPECT_EQ(ReadFile(m_Dir / "stderr"), "");
    EXPECT_EQ(ReadFile(m_Dir / "stdout"), "2\r\n");
}

// Signals at random moments of the last 20 ms of a short run: each run exits
// normally, is stopped (128 + N), or ends by the signal itself; nothing
// crashes and the sanitizers find nothing.
TEST_F(CliStopTest, ASignalAsTheRunEndsEndsItCleanly) {
    const char* trialsText = std::getenv("TONDRA_LATE_SIGNAL_TRIALS");
    const int trials = trialsText != nullptr ? std::atoi(trialsText) : 24;
    const fs::path script = Write("short.tnd", "!create(s; 2^18)\n!Formula(s; sin(n))\n!FFT(s)\n");
    const fs::path vars = m_Dir / "vars.txt";
    const std::vector<std::string> args = {"--save-vars", vars.string(), script.string()};
    // How long a run takes here, from start to exit.
    std::vector<std::chrono::steady_clock::duration> runs;
    for (int i = 0; i < 3; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        ASSERT_EQ(Wait(Start(args)), 0) << ReadFile(m_Dir / "stderr");
        runs.push_back(std::chrono::steady_clock::now() - begin);
    }
    std::sort(runs.begin(), runs.end());
    const auto run = runs[1];
    std::mt19937 random(2512);
    std::uniform_int_distribution<int> early(0, 20000);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    int stopped = 0;
    int ended = 0;
    for (int i = 0; i < trials; ++i) {
        const int signal = signals[random() % 3];
        const auto delay = std::max(run - std::chrono::microseconds(early(random)),
                                    std::chrono::steady_clock::duration::zero());
        const pid_t pid = Start(args);
        std::this_thread::sleep_for(delay);
        kill(pid, signal);
        const int status = Wait(pid);
        const std::string errors = ReadFile(m_Dir / "stderr");
        EXPECT_TRUE(status == 0 || status == 128 + signal || status == 1000 + signal)
            << "trial " << i << ", signal " << signal << ": " << status << "\n"
            << errors;
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << "trial " << i << "\n" << errors;
        stopped += status == 128 + signal ? 1 : 0;
        ended += status == 1000 + signal ? 1 : 0;
    }
    std::printf("%d trials: %d stopped, %d ended by the signal, %d done\n", trials, stopped, ended,
                trials - stopped - ended);
    EXPECT_TRUE(Hidden().empty());
}

} // namespace

namespace {

// An import from a FIFO that no program writes waits without blocking: a
// signal ends it as it ends a long statement. The time is reported, not
// checked.
TEST_F(CliStopTest, ASignalEndsTheWaitForAFifoToImport) {
    struct Case {
        int signal;
        int status;
    };
    const fs::path fifo = m_Dir / "in.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path script = Write("s.tnd", "1+1\n");
    for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
        const pid_t pid = Start({"--import", "x=" + fifo.string(), script.string()});
        std::this_thread::sleep_for(300ms);
        const auto sent = std::chrono::steady_clock::now();
        kill(pid, c.signal);
        EXPECT_EQ(Wait(pid), c.status) << c.signal;
        const auto waited = std::chrono::steady_clock::now() - sent;
        std::printf("stopped in %lld ms\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
        EXPECT_EQ(ReadFile(m_Dir / "stderr"), "") << c.signal;
        EXPECT_EQ(ReadFile(m_Dir / "stdout"), "") << c.signal;
    }
}

} // namespace
