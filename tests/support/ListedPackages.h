#pragma once

// What the tests use from the machine that scripts/packages.txt installs (the set-up's one list of packages). The
// set-up installs every one of them, so a test that finds one missing fails, naming it and its package: a missing
// listed package is a fault of the machine's set-up, never a reason to skip. A test skips only for what the machine
// refuses (a namespace, a display that cannot start, huge pages).
#include <gtest/gtest.h>

#include <QString>

#include <initializer_list>
#include <string>
#include <vector>

namespace tessary::test {

// Two needs that are files: the speech recogniser's English model and espeak-ng's voice data.
inline constexpr const char *kPocketsphinxEnglishModel = "/usr/share/pocketsphinx/model/en-us/en-us.lm.bin";
inline constexpr const char *kEspeakVoiceData = "/usr/lib/x86_64-linux-gnu/espeak-ng-data/phontab";

struct ListedNeed {
    QString need;    // a program looked up on the PATH, or a file's absolute path
    QString package; // its Debian package, as scripts/packages.txt names it
};

// Every need of the tests with its package.
[[nodiscard]] const std::vector<ListedNeed> &listedNeeds();

// Whether one need (a program's name or a file's absolute path) is on this machine.
[[nodiscard]] bool listedNeedPresent(const QString &need);

// Empty when each of these needs is present; else one line per missing one, with its package. A need that is not in
// listedNeeds() is named as such (a test's need must be listed with its package).
[[nodiscard]] std::string missingListed(std::initializer_list<const char *> needs);

} // namespace tessary::test

// Fails the test (in a TEST body or SetUp) when one of the needs is missing.
#define ASSERT_LISTED_INSTALLED(...)                                                                           \
    do {                                                                                                       \
        const std::string listedMissing_ = ::tessary::test::missingListed({__VA_ARGS__});                      \
        if (!listedMissing_.empty())                                                                           \
            GTEST_FAIL() << listedMissing_;                                                                    \
    } while (false)
