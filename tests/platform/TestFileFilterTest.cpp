// The filter that lets a CTest entry run only the tests of its own files in a test executable several entries share.

#include "tests/support/TestFileFilter.h"

#include <gtest/gtest.h>

namespace tessary::test {
namespace {

const std::vector<RegisteredTest> kRegistered = {
    {"Rules", "Reads", "/src/tests/ui/RulesTest.cpp"},
    {"Rules", "Writes", "/src/tests/ui/RulesTest.cpp"},
    {"Views", "Draws", "/src/tests/ui/ViewsTest.cpp"},
    // One suite over two files.
    {"Shared", "InRules", "/src/tests/ui/RulesTest.cpp"},
    {"Shared", "InViews", "/src/tests/ui/ViewsTest.cpp"},
    {"Cases/Table", "Row/0", "/src/tests/ui/TableTest.cpp"},
    {"Generated", "Includes", "/build/tests/ui/GeneratedTest.cpp"},
};

TEST(TestFileFilter, LeavesOutTheTestsOfOtherFilesAfterThePersonsFilter)
{
    struct Row {
        const char *files;
        const char *filter;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"tests/ui/RulesTest.cpp", "*", "*-Views.*:Shared.InViews:Cases/Table.*:Generated.*"},
        {"tests/ui/ViewsTest.cpp:tests/ui/TableTest.cpp", "*", "*-Rules.*:Shared.InRules:Generated.*"},
        // A person's own filter is narrowed, and the exclusions join its own.
        {"tests/ui/ViewsTest.cpp", "Views.*", "Views.*-Rules.*:Shared.InRules:Cases/Table.*:Generated.*"},
        {"tests/ui/ViewsTest.cpp", "*-Views.Draws", "*-Views.Draws:Rules.*:Shared.InRules:Cases/Table.*:Generated.*"},
        // A made file is named by its whole path; every file named: the filter as it was.
        {"/build/tests/ui/GeneratedTest.cpp", "*", "*-Rules.*:Views.*:Shared.*:Cases/Table.*"},
        {"tests/ui/RulesTest.cpp:tests/ui/ViewsTest.cpp:tests/ui/TableTest.cpp:/build/tests/ui/GeneratedTest.cpp", "*",
         "*"},
        // A path names a file below some folder, never part of a name.
        {"ui/RulesTest.cpp:sts/ui/ViewsTest.cpp:tests/ui/ARulesTest.cpp", "*",
         "*-Views.*:Shared.InViews:Cases/Table.*:Generated.*"},
        {"sts/ui/ViewsTest.cpp:tests/ui/ARulesTest.cpp:tests/ui/Rules", "*", std::nullopt},
        {"tests/ui/HelperKit.cpp", "*", std::nullopt},
        {"", "*", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(filterForTestFiles(kRegistered, testFileList(row.files), row.filter), row.expected) << row.files;
}

TEST(TestFileFilter, ListsSplitOnColonsWithoutEmptyParts)
{
    EXPECT_EQ(testFileList("a.cpp:b/c.cpp"), (std::vector<std::string>{"a.cpp", "b/c.cpp"}));
    EXPECT_EQ(testFileList("::a.cpp::"), (std::vector<std::string>{"a.cpp"}));
    EXPECT_TRUE(testFileList("").empty());
}

} // namespace
} // namespace tessary::test
