// The main of every test executable: marks the run as a test run, keeps widgets offscreen and gives the
// tests a QApplication (and so an event loop) on the main thread.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>


#include "Tessary/platform/ApplicationObjects.h"
#include "Tessary/platform/async/Resumptions.h"
#include "tests/support/TestFileFilter.h"
#include "tests/support/TestSupport.h"

namespace {

// Several CTest entries can run one test executable, each the tests of some of its files: the entry names them in
// TESSARY_TEST_SOURCES, and the tests of the other files are left out through GoogleTest's own filter, after any
// filter the person gave. False when no test of those files is there.
bool keepOnlyTestsOfFiles(const char *list)
{
    std::vector<tessary::test::RegisteredTest> tests;
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const testing::TestSuite &suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const testing::TestInfo &test = *suite.GetTestInfo(j);
            tests.push_back({suite.name(), test.name(), test.file()});
        }
    }
    const std::optional<std::string> filter
        = tessary::test::filterForTestFiles(tests, tessary::test::testFileList(list), GTEST_FLAG_GET(filter));
    if (!filter)
        return false;
    GTEST_FLAG_SET(filter, *filter);
    return true;
}

// Each test starts with the frames its predecessors' exceptions left given back (tests/support/TestSupport.h), and
// ends with the tasks its objects cancelled as they went unwound, as the program's teardown does: the last test of
// a process would otherwise leave them to a loop that never runs again.
class ReleaseUnwoundFramesFirst : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo &) override { tessary::test::releaseUnwoundFrames(); }
    void OnTestEnd(const testing::TestInfo &) override { (void)tessary::finishPendingResumptions(); }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("TESSARY_TEST_RUN", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Playback on the backend the program uses (see main()).
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    // Keep whatever a test writes through QStandardPaths out of the person's own folders.
    QStandardPaths::setTestModeEnabled(true);

    // The built-in browser's web engine: GL contexts shared as the program does, and no GPU offscreen.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    ::testing::InitGoogleTest(&argc, argv);
    if (const char *files = std::getenv("TESSARY_TEST_SOURCES"); files && *files && !keepOnlyTestsOfFiles(files)) {
        std::fprintf(stderr, "No test is defined in the files TESSARY_TEST_SOURCES names: %s\n", files);
        return 1;
    }
    QApplication application(argc, argv);
    // The entry's own name rather than the shared executable's: the folders named after the application (the
    // standard test paths, the stand-in's) stay apart when entries of one executable run side by side.
    if (const char *name = std::getenv("TESSARY_TEST_NAME"); name && *name)
        QCoreApplication::setApplicationName(QString::fromLocal8Bit(name));
    testing::UnitTest::GetInstance()->listeners().Append(new ReleaseUnwoundFramesFirst);
    // Tests that wait on the event loop: whenever it is about to sleep, the calls it made are back.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &tessary::test::releaseUnwoundFrames);
    const int status = RUN_ALL_TESTS();
    // The shared caches and their networks go while the application can still take down what they leave (their
    // replies, their connection threads, the loads they cancel), rather than in its destructor, after the event
    // dispatcher and the TLS backend.
    tessary::releaseApplicationObjects();
    return status;
}
