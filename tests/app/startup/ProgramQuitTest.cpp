// File › Quit ends the program whatever its worker threads are doing: the program as a child process (this test
// executable, running the program as main() runs it) is told to quit while a picture is being judged on a worker and
// another worker's task does not come back; the parent waits for its exit. Without the bound on the program's end,
// the application's teardown waits for that worker for ever and this test ends by its CTest time-out.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/model/AppEnvironment.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/RefusedPictureFiles.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>

using namespace tessary;
using namespace tessary::test;

namespace {

constexpr char kFolderVariable[] = "TESSARY_TEST_QUIT_FOLDER";
constexpr char kChildTest[] = "ProgramQuit.DISABLED_TheProgramQuitWhileAPictureIsJudged";

// The program's main window once it is shown; none before.
MainWindow *shownMainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<MainWindow *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

// The child: the program on a test environment in the folder its parent named, run to its end as main() runs it.
// Once its window is shown, a worker takes a task that never comes back, the 32-byte big TIFF is given to the
// choosers' gate, and File › Quit is chosen while the gate judges it.
TEST(ProgramQuit, DISABLED_TheProgramQuitWhileAPictureIsJudged)
{
    const QString folder = qEnvironmentVariable(kFolderVariable);
    ASSERT_FALSE(folder.isEmpty());
    const QString tiny = writtenTestFile(folder, QStringLiteral("tiny.tif"),
        QByteArray("II+\0\x08\0\0\0\x10\0\0\0\0\0\0\0\0\0\0\0\0\0\0@\0\0\0\0\0\0\0\0", 32));
    AppEnvironment environment = AppEnvironment::forTests(folder);
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
    static QSemaphore never;
    auto *poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tiny] {
        MainWindow *window = shownMainWindow();
        if (!window)
            return;
        poll->deleteLater();
        QThreadPool::globalInstance()->start([] { never.acquire(); });
        [](QString path, QPointer<QAction> quit) -> QCoro::Task<> {
            auto judging = checkChosenFile(std::move(path), ChosenFileKind::picture);
            if (quit)
                quit->trigger();
            const ChosenFileJudgement judged = co_await judging;
            std::fprintf(stderr, "judged: %s\n", qUtf8Printable(judged.refusal));
        }(tiny, window->quitAction());
    });
    poll->start(0);
    EXPECT_EQ(runProgramToItsEnd(std::move(environment)), 0);
}

TEST(ProgramQuit, FileQuitEndsTheProgramWhateverItsWorkersAreDoing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFolderVariable), folder.path());
    environment.remove(QStringLiteral("TESSARY_TEST_SOURCES"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + QString::fromLatin1(kChildTest)});
    ASSERT_TRUE(child.waitForStarted(-1));
    // The exit itself is the event waited for; the test's CTest time-out is the bound.
    ASSERT_TRUE(child.waitForFinished(-1));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}
