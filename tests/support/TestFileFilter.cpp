/*
 * Builds a GoogleTest filter that leaves out the tests defined outside a given set of files. One
 * function splits the ':' list; the other groups the registered tests by suite, checks each test's
 * file against the list, and appends the exclusions to the caller's filter. Nothing is kept
 * between calls, so the result depends on the arguments alone.
 */
#include "tests/support/TestFileFilter.h"

#include <algorithm>

namespace tessary::test {

namespace {

// A test's file is the path the compiler was given: whole, or below the folder a unity file includes it from.
bool definedIn(const std::string &file, const std::vector<std::string> &files)
{
    return std::any_of(files.begin(), files.end(), [&file](const std::string &wanted) {
        if (file == wanted)
            return true;
        // The size check comes first so the index cannot wrap below zero. The '/' keeps
        // "BTest.cpp" from matching "/src/ABTest.cpp" while "/src/BTest.cpp" does match.
        return file.size() > wanted.size() && file[file.size() - wanted.size() - 1] == '/'
            && file.compare(file.size() - wanted.size(), wanted.size(), wanted) == 0;
    });
}

} // namespace

std::vector<std::string> testFileList(const std::string &list)
{
    std::vector<std::string> files;
    size_t start = 0;
    while (start <= list.size()) {
        // find() gives npos after the last ':', cut here to the list's size: "a::b" yields "a",
        // skips the empty part, yields "b", and start = 5 ends the loop.
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start)
            files.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return files;
}

std::optional<std::string> filterForTestFiles(const std::vector<RegisteredTest> &tests,
                                              const std::vector<std::string> &files, const std::string &filter)
{
    // Suites in the order first met, each with the tests of other files.
    std::vector<std::pair<std::string, std::vector<std::string>>> suites;
    std::vector<size_t> sizes;
    size_t kept = 0;
    for (const RegisteredTest &test : tests) {
        auto suite = std::find_if(suites.begin(), suites.end(), [&test](const auto &entry) {
            return entry.first == test.suite;
        });
        if (suite == suites.end()) {
            suites.push_back({test.suite, {}});
            sizes.push_back(0);
            suite = suites.end() - 1;
        }
        ++sizes[size_t(suite - suites.begin())];
        if (definedIn(test.file, files))
            ++kept;
        else
            suite->second.push_back(test.suite + '.' + test.name);
    }
    if (kept == 0)
        return std::nullopt;
    std::string excluded;
    for (size_t i = 0; i < suites.size(); ++i) {
        const auto &[suite, others] = suites[i];
        if (others.empty())
            continue;
        if (others.size() == sizes[i]) {
            excluded += (excluded.empty() ? "" : ":") + suite + ".*";
            continue;
        }
        for (const std::string &name : others)
            excluded += (excluded.empty() ? "" : ":") + name;
    }
    if (excluded.empty())
        return filter;
    // GoogleTest reads what follows the first '-' as exclusions: "A.*" becomes "A.*-B.*", and
    // "A.*-A.x" becomes "A.*-A.x:B.*".
    return filter + (filter.find('-') == std::string::npos ? "-" : ":") + excluded;
}

} // namespace tessary::test
