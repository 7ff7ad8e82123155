// Replays the inputs that a fuzz target once failed on, and its seeds,
// through the target's own check: an input that fails again aborts the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// Every file of the folders in TONDRA_REPLAY_DIRS (separated by "|"), sorted.
std::vector<std::string> ReplayFiles() {
    std::vector<std::string> files;
    std::stringstream dirs(TONDRA_REPLAY_DIRS);
    for (std::string dir; std::getline(dirs, dir, '|');)
        if (fs::is_directory(dir))
            for (const fs::directory_entry& entry : fs::directory_iterator(dir))
                if (entry.is_regular_file())
                    files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

class ReplayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ReplayTest, PassesTheTargetsCheck) {
    std::ifstream in(GetParam(), std::ios::binary);
    ASSERT_TRUE(in) << GetParam();
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
              0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReplayTest, ::testing::ValuesIn(ReplayFiles()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                             std::string name =
                                 fs::path(p.param).parent_path().filename().string() + "_" +
                                 fs::path(p.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name + "_" + std::to_string(p.index);
                         });

} // namespace
