// The writer over real targets in a temporary folder: what becomes of the
// target, its owner, mode and links, what is left beside it, and the reason
// a failure gives. Devices are the test's own (made with mknod when root);
// no system device is ever written.
#include "platform/FileWriter.h"
#include "platform/FileWriterParts.h"
#include "platform/MemoryBudget.h"
#include "platform/ProcessSignals.h"
#include "platform/RunControl.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A second user for the cases that need one.
constexpr uid_t kOther = 65534;

bool IsRoot() {
    return geteuid() == 0;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct stat StatOf(const fs::path& path) {
    struct stat st = {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

// More than one piece of the writer, so that pieces join up.
const std::string kContent = [] {
    std::string text;
    for (int i = 0; text.size() < (3u << 20) + 17; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}();

class FileWriterTest : public ::testing::Test {
public:
    // Others may work in the folder: some cases write as a second user.
    void SetUp() override { chmod(m_Dir.c_str(), 0777); }
    void TearDown() override { chmod(m_Dir.c_str(), 0777); }

    fs::path At(const std::string& name) const { return m_Dir / name; }

    std::vector<std::string> Contents() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TTestFolder m_Folder{"writer"};
    const fs::path m_Dir = m_Folder.Path();
};

// Writes kContent to `path` and commits; returns 0 or the writer's errno and
// its reason. As `other`, the write runs in a child process under the second
// user (root only).
struct Outcome {
    int error;
    std::string reason;
};

Outcome WriteAll(const fs::path& path, bool other) {
    auto write = [&path]() -> Outcome {
        FileWriter out(path.string());
        if (out.Write(kContent.data(), kContent.size()) && out.Commit())
            return {0, ""};
        return {out.Error(), out.Reason()};
    };
    if (!other)
        return write();
    const pid_t child = fork();
    if (child == 0) {
        const bool user = setgid(kOther) == 0 && setuid(kOther) == 0;
        _exit(user ? write().error : 255);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const int error = WIFEXITED(status) ? WEXITSTATUS(status) : 254;
    return {error, error == 0 ? "" : std::strerror(error)};
}

// One kind of target: how to make it, whether the write succeeds (or the
// errno it fails with), and what must hold afterwards. `before` is the stat
// of the target (through links) before the write, when it existed.
struct Target {
    const char* name;
    bool needsRoot;
    bool asOther; // write as the second user when root
    std::function<void(FileWriterTest&)> make;
    int error;
    std::vector<std::string> left; // the folder's contents afterwards
    std::function<void(FileWriterTest&, const struct stat& before)> check;
    const char* reason = nullptr; // when not the system's text for `error`
};

class FileWriterTargets : public FileWriterTest, public ::testing::WithParamInterface<Target> {};

TEST_P(FileWriterTargets, WritesAsAnOrdinaryWriteWouldAndLosesNothing) {
    const Target& t = GetParam();
    if (t.needsRoot && !IsRoot())
        GTEST_SKIP() << "needs root";
    t.make(*this);
    struct stat before = {};
    stat(At("t").c_str(), &before);
    const Outcome outcome = WriteAll(At("t"), t.asOther && IsRoot());
    EXPECT_EQ(outcome.error, t.error) << outcome.reason;
    if (t.error != 0) {
        EXPECT_EQ(outcome.reason, t.reason != nullptr ? t.reason : std::strerror(t.error));
    }
    EXPECT_EQ(Contents(), t.left) << "nothing but the targets may be left";
    if (t.check)
        t.check(*this, before);
}

void ExpectContent(const fs::path& path) {
    EXPECT_TRUE(ReadFile(path) == kContent) << path << " lacks the new content";
}

// A reader that collects everything written into the FIFO `path`.
struct FifoReader {
    std::string bytes;
    std::thread thread;
};
FifoReader g_Reader;

void MakeFifo(FileWriterTest& test, const fs::path& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    (void)test;
    g_Reader.bytes.clear();
    g_Reader.thread = std::thread([path] {
        const int fd = open(path.c_str(), O_RDONLY);
        char buffer[65536];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            g_Reader.bytes.append(buffer, static_cast<size_t>(n));
        close(fd);
    });
}

void ExpectFifoGotContent() {
    g_Reader.thread.join();
    EXPECT_TRUE(g_Reader.bytes == kContent) << "the reader got " << g_Reader.bytes.size();
}

const Target kTargets[] = {
    {"NewFile",
     false,
     false,
     [](FileWriterTest&) {},
     0,
     {"t"},
     [](FileWriterTest& f, const struct stat&) {
         ExpectContent(f.At("t"));
         const mode_t mask = umask(0);
         umask(mask);
         EXPECT_EQ(StatOf(f.At("t")).st_mode & 07777, 0666 & ~mask);
     }},
    {"RegularFileKeepsItsMode",
     false,
     false,
     [](FileWriterTest& f) {
         WriteFile(f.At("t"), "old");
         chmod(f.At("t").c_str(), 0604);
     },
     0,
     {"t"},
     [](FileWriterTest& f, const struct stat& before) {
         ExpectContent(f.At("t"));
         const struct stat after = StatOf(f.At("t"));
         EXPECT_EQ(after.st_mode & 07777, 0604u);
         EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a new file";
     }},
    {"RegularFileOfAnotherUserKeepsItsOwner",
     true,
     false,
     [](FileWriterTest& f) {
         WriteFile(f.At("t"), "old");
         ASSERT_EQ(chown(f.At("t").c_str(), kOther, kOther), 0);
     },
     0,
     {"t"},
     [](FileWriterTest& f, const struct stat&) {
         ExpectContent(f.At("t"));
         const struct stat after = StatOf(f.At("t"));
         EXPECT_EQ(after.st_uid, kOther);
         EXPECT_EQ(after.st_gid, kOther);
     }},
    {"OwnerThatCannotBeKeptIsWrittenInPlace",
     true,
     true,
     [](FileWriterTest& f) {
         WriteFile(f.At("t"), "old content that is longer than nothing");
         chmod(f.At("t").c_str(), 0666);
     },
     0,
     {"t"},
     [](FileWriterTest& f, const struct stat& before) {
         ExpectContent(f.At("t"));
         const struct stat after = StatOf(f.At("t"));
         EXPECT_EQ(after.st_uid, 0u);
         EXPECT_EQ(after.st_ino, before.st_ino);
     }},
    {"ExtendedAttributesStay",
     false,
     false,
     [](FileWriterTest& f) {
         WriteFile(f.At("t"), "old");
         if (setxattr(f.At("t").c_str(), "user.tondra", "kept", 4, 0) != 0)
             GTEST_SKIP() << "no extended attributes here: " << std::strerror(errno);
     },
     0,
     {"t"},
     [](FileWriterTest& f, const struct stat&) {
         ExpectContent(f.At("t"));
         char value[16] = {};
         EXPECT_EQ(getxattr(f.At("t").c_str(), "user.tondra", value, sizeof value), 4);
         EXPECT_STREQ(value, "kept");
     }},
    {"HardLinksStay",
     false,
     false,
     [](FileWriterTest& f) {
         WriteFile(f.At("t"), "old");
         fs::create_hard_link(f.At("t"), f.At("h"));
     },
     0,
     {"h", "t"},
     [](FileWriterTest& f, const struct stat& before) {
         ExpectContent(f.At("h"));
         const struct stat after = StatOf(f.At("t"));
         EXPECT_EQ(after.st_nlink, 2u);
         EXPECT_EQ(after.st_ino, before.st_ino);
     }},
    {"LinkToAFileWritesTheFile",
     false,
     false,
     [](FileWriterTest& f) {
         WriteFile(f.At("real"), std::string(5u << 20, 'o'));
         fs::create_symlink("real", f.At("t"));
     },
     0,
     {"real", "t"},
     [](FileWriterTest& f, const struct stat&) {
         EXPECT_TRUE(fs::is_symlink(f.At("t")));
         ExpectContent(f.At("real"));
     }},
    {"DanglingLinkCreatesItsTarget",
     false,
     false,
     [](FileWriterTest& f) { fs::create_symlink("made", f.At("t")); },
     0,
     {"made", "t"},
     [](FileWriterTest& f, const struct stat&) {
         EXPECT_TRUE(fs::is_symlink(f.At("t")));
         ExpectContent(f.At("made"));
     }},
    {"LinkLoopFails",
     false,
     false,
     [](FileWriterTest& f) {
         fs::create_symlink("u", f.At("t"));
         fs::create_symlink("t", f.At("u"));
     },
     ELOOP,
     {"t", "u"},
     nullptr},
    {"FifoIsWrittenAsItIs",
     false,
     false,
     [](FileWriterTest& f) { MakeFifo(f, f.At("t")); },
     0,
     {"t"},
     [](FileWriterTest& f, const struct stat&) {
         ExpectFifoGotContent();
         EXPECT_TRUE(fs::is_fifo(f.At("t")));
     }},
    {"LinkToAFifoWritesTheFifo",
     false,
     false,
     [](FileWriterTest& f) {
         MakeFifo(f, f.At("pipe"));
         fs::create_symlink("pipe", f.At("t"));
     },
     0,
     {"pipe", "t"},
     [](FileWriterTest& f, const struct stat&) {
         ExpectFifoGotContent();
         EXPECT_TRUE(fs::is_symlink(f.At("t")));
         EXPECT_TRUE(fs::is_fifo(f.At("pipe")));
     }},
    // The null device's numbers, in a node of our own.
    {"CharacterDeviceStaysADevice",
     true,
     false,
     [](FileWriterTest& f) {
         if (mknod(f.At("t").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
             GTEST_SKIP() << "mknod: " << std::strerror(errno);
         const int fd = open(f.At("t").c_str(), O_WRONLY);
         if (fd < 0)
             GTEST_SKIP() << "devices cannot be opened here: " << std::strerror(errno);
         close(fd);
     },
     0,
     {"t"},
     [](FileWriterTest& f, const struct stat& before) {
         const struct stat after = StatOf(f.At("t"));
         EXPECT_TRUE(S_ISCHR(after.st_mode));
         EXPECT_EQ(after.st_rdev, before.st_rdev);
     }},
    {"SocketIsRefused",
     false,
     false,
     [](FileWriterTest& f) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address = {};
         address.sun_family = AF_UNIX;
         const std::string path = f.At("t").string();
         ASSERT_LT(path.size(), sizeof address.sun_path);
         std::copy(path.begin(), path.end(), address.sun_path);
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         close(fd);
     },
     ENXIO,
     {"t"},
     nullptr,
     "It is a socket, not a file"},
    {"FolderIsRefused",
     false,
     false,
     [](FileWriterTest& f) { fs::create_directory(f.At("t")); },
     EISDIR,
     {"t"},
     nullptr},
    {"ReadOnlyFileIsRefused",
     false,
     true,
     [](FileWriterTest& f) {
         WriteFile(f.At("t"), "old");
         chmod(f.At("t").c_str(), 0444);
     },
     EACCES,
     {"t"},
     [](FileWriterTest& f, const struct stat&) { EXPECT_EQ(ReadFile(f.At("t")), "old"); }},
    {"WritableFileInAReadOnlyFolderIsWrittenInPlace",
     false,
     true,
     [](FileWriterTest& f) {
         WriteFile(f.At("t"), "old");
         chmod(f.At("t").c_str(), 0666);
         chmod(f.m_Dir.c_str(), 0555);
     },
     0,
     {"t"},
     [](FileWriterTest& f, const struct stat& before) {
         ExpectContent(f.At("t"));
         EXPECT_EQ(StatOf(f.At("t")).st_ino, before.st_ino);
     }},
    {"NewFileInAReadOnlyFolderIsRefused",
     false,
     true,
     [](FileWriterTest& f) { chmod(f.m_Dir.c_str(), 0555); },
     EACCES,
     {},
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Targets, FileWriterTargets, ::testing::ValuesIn(kTargets),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(FileWriterTest, NoWriteIsAllowedWhenNotCommitted) {
    WriteFile(At("t"), "old");
    {
        FileWriter out(At("t").string());
        ASSERT_TRUE(out.Write(kContent.data(), kContent.size()));
    }
    EXPECT_EQ(ReadFile(At("t")), "old");
    EXPECT_EQ(Contents(), std::vector<std::string>{"t"});
}

// A small tmpfs mounted in the test's folder, unmounted at the end; the
// test skips, saying why, where it cannot be mounted.
class SmallFileSystem {
public:
    SmallFileSystem(const fs::path& at, const char* size) : m_Path(at) {
        fs::create_directory(at);
        const std::string options = std::string("size=") + size;
        m_bMounted = IsRoot() && mount("tondra-test", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (m_bMounted)
            umount(m_Path.c_str());
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return m_bMounted; }
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(m_Path), fs::directory_iterator()));
    }

private:
    fs::path m_Path;
    bool m_bMounted;
};

constexpr const char* kNoTmpfs = "a small tmpfs needs root and the right to mount";

TEST_F(FileWriterTest, AFullFileSystemLeavesTheOldFile) {
    const SmallFileSystem small(At("small"), "1m");
    if (!small.Mounted())
        GTEST_SKIP() << kNoTmpfs;
    WriteFile(At("small") / "t", "old");
    {
        FileWriter out((At("small") / "t").string());
        const bool written = out.Write(kContent.data(), kContent.size()) && out.Commit();
        EXPECT_FALSE(written);
        EXPECT_EQ(out.Reason(), std::strerror(ENOSPC));
    }
    EXPECT_EQ(ReadFile(At("small") / "t"), "old");
    EXPECT_EQ(small.Entries(), 1u);
}

// The target on a full file system, reached through a link from a folder
// with room: the new content is complete beside the link, and the target
// refuses it before a byte of the old content changes.
TEST_F(FileWriterTest, AFullFileSystemBehindALinkKeepsTheOldContent) {
    const SmallFileSystem small(At("small"), "2m");
    if (!small.Mounted())
        GTEST_SKIP() << kNoTmpfs;
    const std::string old(100000, 'o');
    WriteFile(At("small") / "t", old);
    fs::create_symlink(At("small") / "t", At("link"));
    {
        FileWriter out(At("link").string());
        ASSERT_TRUE(out.Write(kContent.data(), kContent.size()));
        EXPECT_FALSE(out.Commit());
        EXPECT_EQ(out.Reason(), std::strerror(ENOSPC));
    }
    EXPECT_TRUE(ReadFile(At("small") / "t") == old) << "the old content was torn";
    EXPECT_EQ(small.Entries(), 1u);
    EXPECT_EQ(Contents(), (std::vector<std::string>{"link", "small"}));
}

// In-place copies that end badly, by a failed write (the hook makes the
// first piece fail as a write would) or by termination signals at the hook
// point: the old content comes back, or the new one is whole.
int FailTheCopy(std::size_t) {
    return EIO;
}

TEST_F(FileWriterTest, AFailedInPlaceCopyPutsTheOldContentBack) {
    const std::string old(3u << 20, 'o');
    WriteFile(At("real"), old);
    fs::create_symlink("real", At("t"));
    SetInPlaceCopyHook(FailTheCopy);
    {
        FileWriter out(At("t").string());
        ASSERT_TRUE(out.Write(kContent.data(), kContent.size()));
        EXPECT_FALSE(out.Commit());
        EXPECT_EQ(out.Reason(), std::string(std::strerror(EIO)) + "; the old content was put back");
    }
    SetInPlaceCopyHook(nullptr);
    EXPECT_TRUE(ReadFile(At("real")) == old) << "the old content did not come back";
    EXPECT_EQ(Contents(), (std::vector<std::string>{"real", "t"}));
}

int SignalTwice(std::size_t) {
    kill(getpid(), SIGINT);
    kill(getpid(), SIGTERM);
    return 0;
}

TEST_F(FileWriterTest, SignalsDuringAnInPlaceCopyEndTheProcessAfterIt) {
    WriteFile(At("real"), "old");
    fs::create_hard_link(At("real"), At("t"));
    const pid_t child = fork();
    if (child == 0) {
        RemoveTemporariesOnTermination();
        SetInPlaceCopyHook(SignalTwice);
        FileWriter out(At("t").string());
        const bool written = out.Write(kContent.data(), kContent.size()) && out.Commit();
        _exit(written ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    ExpectContent(At("real"));
    EXPECT_EQ(Contents(), (std::vector<std::string>{"real", "t"}));
}

// While the copy runs over the target, the old content is on disk under a
// name beside it (synced before the first byte changed): what a power cut
// in the middle would leave.
std::vector<std::string> g_KeptDuringCopy;

int LookForTheKeptCopy(std::size_t) {
    if (g_KeptDuringCopy.empty())
        for (const auto& entry : fs::directory_iterator(fs::path(".")))
            if (entry.path().filename().string().rfind(".t.", 0) == 0)
                g_KeptDuringCopy.push_back(ReadFile(entry.path()));
    return 0;
}

TEST_F(FileWriterTest, TheOldContentHasANameWhileTheCopyRuns) {
    WriteFile(At("real"), "old");
    fs::create_symlink("real", At("t"));
    const fs::path before = fs::current_path();
    fs::current_path(m_Dir);
    SetInPlaceCopyHook(LookForTheKeptCopy);
    {
        FileWriter out("t");
        EXPECT_TRUE(out.Write(kContent.data(), kContent.size()) && out.Commit());
    }
    SetInPlaceCopyHook(nullptr);
    fs::current_path(before);
    EXPECT_EQ(g_KeptDuringCopy, std::vector<std::string>{"old"});
    ExpectContent(At("real"));
    EXPECT_EQ(Contents(), (std::vector<std::string>{"real", "t"}));
}

// A writer killed (SIGKILL, no handler runs) in the middle of its copy over
// the target leaves the target torn, and the old content with a record of
// it; the next start puts the old content back and leaves nothing behind.
int KillMidway(std::size_t copied) {
    if (copied >= (2u << 20))
        kill(getpid(), SIGKILL);
    return 0;
}

// A save of the same file before that start replaces the torn content: the
// start then leaves it.
TEST_F(FileWriterTest, TheNextStartPutsBackWhatAKilledInPlaceSaveTore) {
    const std::string old(5u << 20, 'o');
    fs::create_symlink("real", At("t"));
    const fs::path state = m_Folder.Path().parent_path() / (m_Dir.filename().string() + "-state");
    fs::remove_all(state);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    for (bool savedAgain : {false, true}) {
        SCOPED_TRACE(savedAgain ? "saved again before the start" : "the next start");
        WriteFile(At("real"), old);
        const pid_t child = fork();
        if (child == 0) {
            SetInPlaceCopyHook(KillMidway);
            FileWriter out(At("t").string());
            _exit(out.Write(kContent.data(), kContent.size()) && out.Commit() ? 0 : 3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        const std::string torn = ReadFile(At("real"));
        EXPECT_TRUE(torn != old && torn != kContent) << "the copy was not cut in the middle";
        EXPECT_EQ(Contents().size(), 3u) << "no copy of the old content was kept";
        if (savedAgain) {
            FileWriter out(At("t").string());
            EXPECT_TRUE(out.Write("later", 5) && out.Commit());
        }
        RecoverInterruptedSaves();
        EXPECT_EQ(ReadFile(At("real")), savedAgain ? "later" : old);
        EXPECT_EQ(Contents(), (std::vector<std::string>{"real", "t"}));
        EXPECT_TRUE(fs::is_empty(state / "tondra" / "in-place"));
    }
    unsetenv("XDG_STATE_HOME");
    fs::remove_all(state);
}

// Saves of one file through two links, overlapping (the copies slowed down
// to make sure): they take turns, so the file always ends as one whole
// version, never a mix of both.
int SlowCopy(std::size_t) {
    usleep(2000);
    return 0;
}

TEST_F(FileWriterTest, OverlappingInPlaceSavesOfOneFileTakeTurns) {
    SetInPlaceCopyHook(SlowCopy);
    const std::string small(1u << 16, 's');
    const std::string large(6u << 20, 'L');
    WriteFile(At("real"), "old");
    fs::create_symlink("real", At("a"));
    fs::create_symlink("real", At("b"));
    for (int round = 0; round < 20; ++round) {
        auto save = [](const fs::path& link, const std::string& bytes) {
            FileWriter out(link.string());
            EXPECT_TRUE(out.Write(bytes.data(), bytes.size()) && out.Commit()) << out.Reason();
        };
        std::thread first(save, At("a"), std::cref(round % 2 == 0 ? small : large));
        std::thread second(save, At("b"), std::cref(round % 2 == 0 ? large : small));
        first.join();
        second.join();
        const std::string got = ReadFile(At("real"));
        EXPECT_TRUE(got == small || got == large) << "round " << round << ": " << got.size();
    }
    SetInPlaceCopyHook(nullptr);
    EXPECT_EQ(Contents(), (std::vector<std::string>{"a", "b", "real"}));
}

// A private file (the program's own state) is written only as a regular
// file of ours: a link planted at its name, even to a file we may write or
// to a device, and a file of another user are refused and left as they
// were; the new file is 0600 whatever the umask.
TEST_F(FileWriterTest, APrivateFileIsNeverWrittenThroughALinkOrIntoAnotherUsersFile) {
    struct Case {
        const char* name;
        std::function<void(FileWriterTest&)> make;
        int error;
    };
    const Case cases[] = {
        {"new file", [](FileWriterTest&) {}, 0},
        {"our own file", [](FileWriterTest& t) { WriteFile(t.At("t"), "old"); }, 0},
        {"link to a file of ours",
         [](FileWriterTest& t) {
             WriteFile(t.At("notes"), "notes");
             fs::create_symlink("notes", t.At("t"));
         },
         EPERM},
        {"link to a device", [](FileWriterTest& t) { fs::create_symlink("/dev/zero", t.At("t")); },
         EPERM},
        {"dangling link", [](FileWriterTest& t) { fs::create_symlink("planted", t.At("t")); },
         EPERM},
        {"hard link",
         [](FileWriterTest& t) {
             WriteFile(t.At("notes"), "notes");
             fs::create_hard_link(t.At("notes"), t.At("t"));
         },
         EPERM},
        {"FIFO", [](FileWriterTest& t) { mkfifo(t.At("t").c_str(), 0600); }, EPERM},
    };
    const mode_t mask = umask(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_Dir);
        fs::create_directory(m_Dir);
        c.make(*this);
        const std::vector<std::string> before = Contents();
        struct stat entry = {};
        lstat(At("t").c_str(), &entry);
        FileWriter out(At("t").string(), nullptr, WriteTarget::Private);
        const bool written = out.Write("new", 3) && out.Commit();
        EXPECT_EQ(out.Error(), c.error) << out.Reason();
        EXPECT_EQ(written, c.error == 0);
        if (written) {
            EXPECT_EQ(ReadFile(At("t")), "new");
            EXPECT_EQ(StatOf(At("t")).st_mode & 07777, 0600u);
            continue;
        }
        EXPECT_EQ(Contents(), before);
        struct stat after = {};
        lstat(At("t").c_str(), &after);
        EXPECT_EQ(after.st_ino, entry.st_ino);
        if (fs::exists(At("notes"))) {
            EXPECT_EQ(ReadFile(At("notes")), "notes");
        }
    }
    umask(mask);
    if (!IsRoot())
        return;
    // Another user's file where ours should be.
    WriteFile(At("theirs"), "theirs");
    ASSERT_EQ(chown(At("theirs").c_str(), kOther, kOther), 0);
    FileWriter out(At("theirs").string(), nullptr, WriteTarget::Private);
    EXPECT_FALSE(out.Write("new", 3) && out.Commit());
    EXPECT_EQ(out.Error(), EPERM);
    EXPECT_EQ(ReadFile(At("theirs")), "theirs");
}

// Content staged in memory (no temporary file can be made beside the
// target) counts against the memory budget: a save larger than the budget
// runs out of memory before it takes the memory, and the target stays.
TEST_F(FileWriterTest, ContentStagedInMemoryCountsAgainstTheBudget) {
    if (!IsRoot())
        GTEST_SKIP() << "needs root, to write as a user who may not create files here";
    WriteFile(At("t"), "old");
    chmod(At("t").c_str(), 0666);
    chmod(m_Dir.c_str(), 0555);
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(kOther) != 0 || setuid(kOther) != 0)
            _exit(255);
        SetSampleBudget(BudgetBytesInUse() + (1u << 20));
        FileWriter out(At("t").string());
        try {
            out.Write(kContent.data(), kContent.size());
        } catch (const std::bad_alloc&) {
            _exit(0);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile(At("t")), "old");
    EXPECT_EQ(Contents(), std::vector<std::string>{"t"});
}

TEST_F(FileWriterTest, AStopRequestLeavesTheOldFile) {
    WriteFile(At("t"), "old");
    TRunControl control;
    {
        FileWriter out(At("t").string(), &control);
        ASSERT_TRUE(out.Write(kContent.data(), kContent.size()));
        control.RequestStop();
        EXPECT_THROW(out.Write("x", 1), RunStopped);
    }
    // Also when all was written and only the commit is left.
    control.Clear();
    {
        FileWriter out(At("t").string(), &control);
        ASSERT_TRUE(out.Write(kContent.data(), kContent.size()));
        control.RequestStop();
        EXPECT_THROW(out.Commit(), RunStopped);
    }
    EXPECT_EQ(ReadFile(At("t")), "old");
    EXPECT_EQ(Contents(), std::vector<std::string>{"t"});
}

// A FIFO without a reader, and one whose reader does not read: a stop
// request from another thread reaches the open and the write.
TEST_F(FileWriterTest, AStopRequestReachesAWriterThatWaitsForAFifo) {
    ASSERT_EQ(mkfifo(At("t").c_str(), 0666), 0);
    TRunControl control;
    auto stopSoon = [&control] {
        return std::thread([&control] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            control.RequestStop();
        });
    };
    std::thread stopper = stopSoon();
    EXPECT_THROW(FileWriter(At("t").string(), &control), RunStopped);
    stopper.join();
    control.Clear();
    const int reader = open(At("t").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        FileWriter out(At("t").string(), &control);
        ASSERT_TRUE(out.IsOpen()) << out.Reason();
        stopper = stopSoon();
        EXPECT_THROW(out.Write(kContent.data(), kContent.size()), RunStopped);
        stopper.join();
    }
    close(reader);
    EXPECT_EQ(Contents(), std::vector<std::string>{"t"});
}

// Writers of 20 targets, uncommitted when SIGTERM or SIGKILL comes: no
// temporary file is left, whatever the signal, and the targets keep their
// old content.
TEST_F(FileWriterTest, TerminationDuringLargeWritesLeavesNoTemporary) {
    constexpr int kWriters = 20;
    for (int signal : {SIGTERM, SIGKILL}) {
        for (int i = 0; i < kWriters; ++i)
            WriteFile(At("t" + std::to_string(i)), "old");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            RemoveTemporariesOnTermination();
            std::vector<std::unique_ptr<FileWriter>> writers;
            for (int i = 0; i < kWriters; ++i) {
                writers.push_back(std::make_unique<FileWriter>(At("t" + std::to_string(i))));
                for (int piece = 0; piece < 256; ++piece)
                    writers.back()->Write(kContent.data(), 4096);
            }
            (void)!write(ready[1], "r", 1);
            // Still uncommitted when the signal comes, however late it is.
            for (;;)
                pause();
        }
        close(ready[1]);
        char got = 0;
        EXPECT_EQ(read(ready[0], &got, 1), 1);
        close(ready[0]);
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        const std::vector<std::string> names = Contents();
        EXPECT_EQ(names.size(), std::size_t{kWriters}) << names.front();
        for (const std::string& name : names)
            EXPECT_EQ(ReadFile(At(name)), "old") << name;
    }
}

// The signal handler's list of named temporaries has no fixed size: every
// pending one is removed, also the seventeenth and beyond.
TEST_F(FileWriterTest, TheHandlerRemovesEveryPendingTemporary) {
    std::vector<PendingTemporary*> slots;
    for (int i = 0; i < 40; ++i) {
        PendingTemporary* slot = ClaimPendingSlot();
        ASSERT_NE(slot, nullptr);
        const std::string path = At(".temp" + std::to_string(i)).string();
        std::memcpy(slot->path, path.c_str(), path.size() + 1);
        WriteFile(path, "x");
        slot->state.store(PendingTemporary::kPending);
        slots.push_back(slot);
    }
    RemovePendingTemporary();
    EXPECT_EQ(Contents(), std::vector<std::string>{});
    for (PendingTemporary*& slot : slots)
        ReleasePendingSlot(slot);
}

TEST_F(FileWriterTest, ADescriptorIsWrittenAndKeptOpen) {
    const int fd = open(At("t").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    {
        FileWriter out(fd, "the standard output");
        EXPECT_TRUE(out.Write("abc", 3) && out.Commit());
    }
    EXPECT_EQ(write(fd, "d", 1), 1) << "the descriptor was closed";
    close(fd);
    EXPECT_EQ(ReadFile(At("t")), "abcd");
}

} // namespace
