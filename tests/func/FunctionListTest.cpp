// The places beside the registry that name each library function: the
// fuzzers' dictionaries and seeds, and the README's table of calls. A new
// function fails here once for every place it is still missing from.
#include "tests/support/FunctionNames.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kRoot = std::filesystem::path(TONDRA_TEST_DATA) / ".." / "..";

TEST(FunctionList, EveryFunctionIsInThePlacesThatNameIt) {
    const std::string scriptDict = ReadFile(kRoot / "fuzz" / "script_fuzz.dict");
    const std::string commandsDict = ReadFile(kRoot / "fuzz" / "commands_fuzz.dict");
    const std::string readme = ReadFile(kRoot / "README.md");
    ASSERT_FALSE(scriptDict.empty() || commandsDict.empty() || readme.empty());
    for (const std::string& name : RegisteredFunctionNames()) {
        const std::string call = "\"!" + name + "(\"";
        EXPECT_NE(scriptDict.find(call), std::string::npos) << name << ": fuzz/script_fuzz.dict";
        EXPECT_NE(scriptDict.find("\n\"" + name + "\"\n"), std::string::npos)
            << name << ": fuzz/script_fuzz.dict, the name alone";
        EXPECT_NE(commandsDict.find(call), std::string::npos)
            << name << ": fuzz/commands_fuzz.dict";
        EXPECT_TRUE(std::filesystem::is_regular_file(kRoot / "fuzz" / "seeds" / "commands_fuzz" /
                                                     ("fn_" + name)))
            << name << ": the seed fuzz/seeds/commands_fuzz/fn_" << name;
        EXPECT_NE(readme.find("`!" + name + "("), std::string::npos)
            << name << ": its row in the README's table of functions";
    }
}

} // namespace
