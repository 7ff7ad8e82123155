// The table of expression functions against the places that list them:
// the README's table of functions (each row as the table words it) and the
// fuzz dictionaries. A new function fails here
// once for every place it is still missing from.
#include "eval/ExpressionFunctions.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

namespace {

const std::filesystem::path kRoot = std::filesystem::path(TONDRA_TEST_DATA) / ".." / "..";

TEST(ExpressionFunctions, EveryFunctionIsInThePlacesThatNameIt) {
    const std::string readme = ReadFile(kRoot / "README.md");
    const std::string formulaDict = ReadFile(kRoot / "fuzz" / "formula_fuzz.dict");
    const std::string scriptDict = ReadFile(kRoot / "fuzz" / "script_fuzz.dict");
    ASSERT_FALSE(readme.empty() || formulaDict.empty() || scriptDict.empty());
    for (const TFunctionInfo& f : ExpressionFunctions()) {
        const std::string name = f.name;
        EXPECT_NE(readme.find("| `" + name + "(x)` | " + f.summary + " |\n"), std::string::npos)
            << name << ": its row in the README's table of expression functions";
        EXPECT_NE(formulaDict.find("\n\"" + name + "(\"\n"), std::string::npos)
            << name << ": fuzz/formula_fuzz.dict";
        EXPECT_NE(scriptDict.find("\n\"" + name + "(\"\n"), std::string::npos)
            << name << ": fuzz/script_fuzz.dict";
    }
}

TEST(ExpressionFunctions, TheReadmeListsNoOtherFunction) {
    const std::string readme = ReadFile(kRoot / "README.md");
    const std::regex row(R"(\n\| `([a-z0-9]+)\(x\)` \|)");
    std::set<std::string> listed;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), row);
         it != std::sregex_iterator(); ++it)
        listed.insert((*it)[1]);
    ASSERT_FALSE(listed.empty());
    for (const std::string& name : listed)
        EXPECT_NE(FindExpressionFunction(name), nullptr) << name << " is not a function";
}

} // namespace
