#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessary::test {

// A test as GoogleTest registered it, with the file that defines it.
struct RegisteredTest {
    std::string suite;
    std::string name;
    std::string file;
};

// The files of a list separated by ':' (TESSARY_TEST_SOURCES), empty parts left out.
std::vector<std::string> testFileList(const std::string &list);

// `filter` (GoogleTest's, as the person gave it) narrowed to the tests that `files` define (paths below the source
// or the build folder, matched at a folder's boundary, or whole paths), by leaving the others out: a suite with none
// of them as "Suite.*", else test by test. Nothing when no test is defined in those files.
std::optional<std::string> filterForTestFiles(const std::vector<RegisteredTest> &tests,
                                              const std::vector<std::string> &files, const std::string &filter);

} // namespace tessary::test
