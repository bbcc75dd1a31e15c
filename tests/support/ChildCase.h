#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace tessary::test {

// The environment of a child process that runs one case of this test executable, named by its --gtest_filter: this
// process's, with no list of the entry's own files and no result file of its own, run once (a repeat asked of this
// process is its own), and no leak check (what the child's libraries keep for the process's lifetime is not its
// case's).
inline QProcessEnvironment childCaseEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TESSARY_TEST_SOURCES"));
    environment.remove(QStringLiteral("GTEST_OUTPUT"));
    environment.remove(QStringLiteral("GTEST_REPEAT"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    return environment;
}

} // namespace tessary::test
