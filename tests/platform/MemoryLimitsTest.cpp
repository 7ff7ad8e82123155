// The memory the process may use: cgroup limits read from a folder laid out
// like the system's, and the address-space limit of a child process.
#include "platform/MemoryLimits.h"
#include "signal/Samples.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1 << 20;

// In a mountinfo line the fourth field is the root of the mount inside its hierarchy, the fifth
// the mount point, and the file system type follows the lone dash. With root "/" a group path is
// appended to the mount point as it stands, so /app is looked up in /sys/fs/cgroup/app.
const char* const kV2Mount = "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
const char* const kV1Mount =
    "36 32 0:33 / /sys/fs/cgroup/memory rw,nosuid - cgroup cgroup rw,memory\n";

struct CgroupCase {
    const char* name;
    std::string cgroups;   // /proc/self/cgroup
    std::string mountInfo; // /proc/self/mountinfo
    // Absolute system path to file content. Each key has to start with a slash, because the test
    // cuts off the first character before placing the file under its own folder.
    std::map<std::string, std::string> files;
    // nullopt stands for "no limit found", which is different from a limit of zero.
    std::optional<std::uint64_t> limit;
};

class CgroupLimits : public ::testing::TestWithParam<CgroupCase> {};

// Builds the case's files below a private folder and passes that folder as the prefix for the
// system paths, so the machine's real cgroups play no part in the result.
TEST_P(CgroupLimits, TakeTheSmallestLimitAlongThePath) {
    const CgroupCase& c = GetParam();
    // The process id and the case name keep test processes running side by side out of each
    // other's folders.
    const fs::path root =
        fs::temp_directory_path() / ("tondra-cgroup-" + std::to_string(getpid()) + "-" + c.name);
    // A folder left by an aborted run with the same process id could hold files this case does not
    // list, and they would change the smallest limit.
    fs::remove_all(root);
    for (const auto& [path, text] : c.files) {
        // The leading slash has to go: joining root with an absolute path yields the absolute path
        // alone, and the test would then write to the real /sys.
        fs::create_directories((root / path.substr(1)).parent_path());
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before the limits are read.
        std::ofstream(root / path.substr(1)) << text;
    }
    EXPECT_EQ(CgroupMemoryLimit(c.cgroups, c.mountInfo, root.string()), c.limit);
    fs::remove_all(root);
}

// This is 2^63 - 4096, which version 1 shows for a group without a limit. It is a plain number,
// not the word "max", so it has to lose against a real limit further down the path.
const std::string kNoV1Limit = "9223372036854771712\n";

// In V2Parent the leaf says "max" and its parent 536870912, so 512 MiB applies. In V1MountedGroup
// the mount's root equals the group path, nothing remains to append, and the file lies directly in
// the mount point. The hybrid case has 200 MiB in version 1 and 150 MiB in version 2, and expects
// 150. The names also become test names, so they may hold only letters and digits and must be
// unique.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CgroupLimits,
    ::testing::Values(
        CgroupCase{"V2Leaf",
                   "0::/user.slice/app\n",
                   kV2Mount,
                   {{"/sys/fs/cgroup/user.slice/app/memory.max", "1073741824\n"},
                    {"/sys/fs/cgroup/user.slice/memory.max", "max\n"}},
                   1024 * kMiB},
        CgroupCase{"V2Parent",
                   "0::/user.slice/app\n",
                   kV2Mount,
                   {{"/sys/fs/cgroup/user.slice/app/memory.max", "max\n"},
                    {"/sys/fs/cgroup/user.slice/memory.max", "536870912\n"}},
                   512 * kMiB},
        CgroupCase{"V2NoLimit",
                   "0::/app\n",
                   kV2Mount,
                   {{"/sys/fs/cgroup/app/memory.max", "max\n"}},
                   std::nullopt},
        CgroupCase{"V1",
                   "5:cpu:/\n4:memory:/docker/abc\n",
                   kV1Mount,
                   {{"/sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", "2147483648\n"},
                    {"/sys/fs/cgroup/memory/docker/memory.limit_in_bytes", kNoV1Limit},
                    {"/sys/fs/cgroup/memory/memory.limit_in_bytes", kNoV1Limit}},
                   2048 * kMiB},
        CgroupCase{"V1SharedHierarchy",
                   "4:cpu,memory:/job\n",
                   "40 32 0:33 / /sys/fs/cgroup/cpu,memory rw - cgroup cgroup rw,cpu,memory\n",
                   {{"/sys/fs/cgroup/cpu,memory/job/memory.limit_in_bytes", "268435456\n"}},
                   256 * kMiB},
        // Inside a container the mount shows the container's own group.
        CgroupCase{"V1MountedGroup",
                   "4:memory:/docker/abc\n",
                   "36 32 0:33 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n",
                   {{"/sys/fs/cgroup/memory/memory.limit_in_bytes", "104857600\n"}},
                   100 * kMiB},
        CgroupCase{"HybridTakesTheSmaller",
                   "4:memory:/a\n0::/a\n",
                   std::string(kV1Mount) +
                       "42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n",
                   {{"/sys/fs/cgroup/memory/a/memory.limit_in_bytes", "209715200\n"},
                    {"/sys/fs/cgroup/unified/a/memory.max", "157286400\n"}},
                   150 * kMiB},
        CgroupCase{"NoMemoryHierarchy", "5:cpu:/\n", kV1Mount, {}, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

// Runs in a forked child because the lowered limit would otherwise stay in force for the tests
// that follow. The child reports through its exit status, as a failed expectation there would not
// reach the parent's results.
TEST(MemoryLimits, TheAddressSpaceLimitBoundsTheSampleBudget) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory is larger than any limit set here";
#endif
    constexpr std::uint64_t kLimit = 4096 * kMiB;
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit = {kLimit, kLimit};
        const bool set = setrlimit(RLIMIT_AS, &limit) == 0;
        // Called after the limit is set, so that the budget compared below reflects the limited
        // address space.
        SetSampleBudget(0);
        // Upper bounds rather than equality for the limit itself: a smaller cgroup limit may apply
        // as well. With 4096 MiB the budget can be at most 2048 MiB.
        const bool bounded = UsableMemory() <= kLimit && SampleBudget() <= kLimit / 2 &&
                             SampleBudget() == UsableMemory() / 2;
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be written twice.
        _exit(set && bounded ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // WEXITSTATUS has a meaning only after a normal exit, hence the order of the two checks.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
