// One program per data folder: the real program started twice at once on one home runs once, the other launch hands
// itself to the first and ends (or, when it cannot reach it, says why), and a launch that finds the folder held
// writes nothing there.
#include "Tessary/app/AppController.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/ProgramRelaunch.h"
#include "Tessary/auth/CallbackHandoff.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/DataFolderLock.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/ChildCase.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QAction>
#include <QApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

#include <memory>
#include <optional>

using namespace tessary;
using namespace tessary::test;

namespace {

constexpr int kProgramLimitMs = 120'000;

// A home of its own for the real program (its data, settings and cache below it), with the runtime folder given.
QProcessEnvironment homeEnvironment(const QTemporaryDir &home, const QString &runtimeFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QString::fromLatin1(kRestartedFromVariable));
    return environment;
}

// Whether a program listens at the hand-off socket of the runtime folder.
bool listensAt(const QString &socket)
{
    QLocalSocket probe;
    probe.connectToServer(socket);
    const bool listening = probe.waitForConnected(200);
    probe.abort();
    return listening;
}

std::unique_ptr<QProcess> startProgram(const QProcessEnvironment &environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral(TESSARY_EXECUTABLE));
    process->setProcessEnvironment(environment);
    process->start();
    return process;
}

QString dataFolderOf(const QTemporaryDir &home)
{
    return programDataFolder(home.filePath(QStringLiteral("data")), AppInfo::current().bundleId);
}

// Every entry below the folders with its size and time of change.
QStringList snapshot(const QStringList &folders)
{
    QStringList entries;
    for (const QString &folder : folders) {
        QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QFileInfo entry(walk.next());
            entries.append(entry.filePath() + u' ' + QString::number(entry.size()) + u' '
                + QString::number(entry.lastModified().toMSecsSinceEpoch()));
        }
    }
    entries.sort();
    return entries;
}

} // namespace

TEST(ProgramDataFolder, TwoProgramsStartedAtOnceOnOneHomeRunOnce)
{
    struct Case {
        const char *name;
        bool sharedRuntimeFolder;
    };
    for (const Case &test : {Case{"one runtime folder", true}, Case{"two runtime folders", false}}) {
        SCOPED_TRACE(test.name);
        QTemporaryDir home;
        QTemporaryDir firstRuntime;
        QTemporaryDir secondRuntime;
        ASSERT_TRUE(home.isValid() && firstRuntime.isValid() && secondRuntime.isValid());
        // What the person made before: it must still be there, unchanged, after both launches.
        const QString dataFolder = dataFolderOf(home);
        ASSERT_TRUE(QDir().mkpath(dataFolder));
        const QString keptPath = QDir(dataFolder).filePath(QStringLiteral("kept.json"));
        {
            QFile kept(keptPath);
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
            kept.write("{\"made\":\"before\"}");
        }

        std::unique_ptr<QProcess> launches[2] = {
            startProgram(homeEnvironment(home, firstRuntime.path())),
            startProgram(homeEnvironment(home, test.sharedRuntimeFolder ? firstRuntime.path() : secondRuntime.path())),
        };
        // The folder as the launches name it: below their home, from "~".
        const QString inUse = dataFolderInUseMessage(dataFolder, home.path());
        // The other launch ends by itself once it handed itself over, or says why it cannot and waits in its window.
        QString said[2];
        const auto refusedOrEnded = [&]() -> std::optional<int> {
            for (int index = 0; index < 2; ++index) {
                said[index] += QString::fromLocal8Bit(launches[index]->readAllStandardError());
                if (launches[index]->state() == QProcess::NotRunning || said[index].contains(inUse))
                    return index;
            }
            return std::nullopt;
        };
        std::optional<int> otherIndex;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (otherIndex = refusedOrEnded()).has_value(); }, kProgramLimitMs));
        QProcess &other = *launches[*otherIndex];
        QProcess &running = *launches[1 - *otherIndex];
        if (test.sharedRuntimeFolder) {
            // Started at the same instant, it waited for the first to listen and brought it forward.
            ASSERT_EQ(other.state(), QProcess::NotRunning) << said[*otherIndex].toStdString();
            said[*otherIndex] += QString::fromLocal8Bit(other.readAllStandardError());
            EXPECT_EQ(other.exitStatus(), QProcess::NormalExit) << said[*otherIndex].toStdString();
            EXPECT_EQ(other.exitCode(), 0);
            EXPECT_TRUE(said[*otherIndex].contains(QStringLiteral("Vemaris is already running; its window comes forward.")))
                << said[*otherIndex].toStdString();
            EXPECT_FALSE(said[*otherIndex].contains(inUse)) << said[*otherIndex].toStdString();
        } else {
            // No hand-over can reach the first (another login's runtime folder): after its short wait the launch says
            // so in its window until it is closed (here: told to stop, as the shells report such an end).
            ASSERT_EQ(other.state(), QProcess::Running) << said[*otherIndex].toStdString();
            other.terminate();
            ASSERT_TRUE(other.waitForFinished(kProgramLimitMs));
            EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(other.exitCode(), 128 + SIGTERM);
        }

        // The first one runs on and holds the folder; once it is gone the folder is free again.
        EXPECT_EQ(running.state(), QProcess::Running);
        EXPECT_EQ(DataFolderLock::take(dataFolder).outcome(), DataFolderLock::Outcome::heldByOther);
        running.terminate();
        ASSERT_TRUE(running.waitForFinished(kProgramLimitMs));
        EXPECT_EQ(DataFolderLock::take(dataFolder).outcome(), DataFolderLock::Outcome::held);
        QFile kept(keptPath);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("{\"made\":\"before\"}"));
    }
}

TEST(ProgramDataFolder, ALaunchThatFindsTheFolderHeldWritesNothing)
{
    QTemporaryDir home;
    QTemporaryDir runtime;
    ASSERT_TRUE(home.isValid() && runtime.isValid());
    const QString dataFolder = dataFolderOf(home);
    // Another program holds the folder (this test), and listens nowhere that the launch could reach.
    const DataFolderLock holder = DataFolderLock::take(dataFolder);
    ASSERT_EQ(holder.outcome(), DataFolderLock::Outcome::held);
    const QStringList folders{home.filePath(QStringLiteral("data")), home.filePath(QStringLiteral("config")),
        QDir(home.filePath(QStringLiteral("cache"))).filePath(AppInfo::current().bundleId)};
    const QStringList before = snapshot(folders);

    QProcess launch;
    launch.setProgram(QStringLiteral(TESSARY_EXECUTABLE));
    launch.setProcessEnvironment(homeEnvironment(home, runtime.path()));
    launch.start();
    // It says why on stderr and in its window, which holds it until it is closed (here: told to stop, which it ends
    // by as the shells report).
    QString said;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        said += QString::fromLocal8Bit(launch.readAllStandardError());
        return said.contains(dataFolderInUseMessage(dataFolder, home.path())) || launch.state() == QProcess::NotRunning;
    }, kProgramLimitMs));
    EXPECT_EQ(launch.state(), QProcess::Running) << said.toStdString();
    launch.terminate();
    ASSERT_TRUE(launch.waitForFinished(kProgramLimitMs));
    said += QString::fromLocal8Bit(launch.readAllStandardError());
    EXPECT_EQ(launch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(launch.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(said.contains(dataFolderInUseMessage(dataFolder, home.path()))) << said.toStdString();
    EXPECT_EQ(snapshot(folders).join(u'\n').toStdString(), before.join(u'\n').toStdString());
}

TEST(ProgramDataFolder, TheHoldIsOneAtATimeAndGoesWithItsHolder)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("data/app"));
    {
        const DataFolderLock first = DataFolderLock::take(folder);
        ASSERT_EQ(first.outcome(), DataFolderLock::Outcome::held);
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        // A second hold, even from the same process, is refused while the first lives.
        EXPECT_EQ(DataFolderLock::take(folder).outcome(), DataFolderLock::Outcome::heldByOther);
        // A restart's fresh instance that awaits a process already gone does not wait.
        EXPECT_EQ(DataFolderLock::take(folder, pid_t(0x7ffffff0)).outcome(), DataFolderLock::Outcome::heldByOther);
    }
    EXPECT_EQ(DataFolderLock::take(folder).outcome(), DataFolderLock::Outcome::held);

    // A folder that cannot be made holds nothing and says why.
    QFile blocker(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const DataFolderLock none = DataFolderLock::take(root.filePath(QStringLiteral("file/app")));
    EXPECT_EQ(none.outcome(), DataFolderLock::Outcome::unavailable);
    EXPECT_FALSE(none.failure().isEmpty());
}

TEST(ProgramDataFolder, ARestartNamesThisProcessToTheFreshInstanceOnly)
{
    qputenv(kRestartedFromVariable, "not a number");
    EXPECT_EQ(takeRestartedFromProcess(), std::nullopt);
    EXPECT_FALSE(qEnvironmentVariableIsSet(kRestartedFromVariable));
    qputenv(kRestartedFromVariable, "4242");
    EXPECT_EQ(takeRestartedFromProcess(), std::optional<pid_t>(4242));
    EXPECT_FALSE(qEnvironmentVariableIsSet(kRestartedFromVariable));

    QByteArray seen;
    RelaunchServices services{nullptr, [&seen](const QString &, const QStringList &) {
                                  seen = qgetenv(kRestartedFromVariable);
                                  return true;
                              },
        [] {}};
    relaunchProgram(services, [] {});
    EXPECT_EQ(seen, QByteArray::number(QCoreApplication::applicationPid()));
    EXPECT_FALSE(qEnvironmentVariableIsSet(kRestartedFromVariable));
}

// The program started from the build tree, as `make run` starts it, finds its helpers beside it as the package has
// them and says nothing of them; told to stop, it ends by itself.
TEST(ProgramLaunch, TheBuildTreesProgramFindsItsHelpersAndSaysNothingOfThem)
{
    QTemporaryDir home;
    QTemporaryDir runtime;
    ASSERT_TRUE(home.isValid() && runtime.isValid());
    std::unique_ptr<QProcess> program = startProgram(homeEnvironment(home, runtime.path()));
    // Past the helpers' check once its hand-off socket listens (the program's start).
    const std::optional<QString> socket = callbackHandoffServerName(AppInfo::current().bundleId, runtime.path());
    ASSERT_TRUE(socket);
    QString said;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        said += QString::fromLocal8Bit(program->readAllStandardError());
        QLocalSocket probe;
        probe.connectToServer(*socket);
        const bool listening = probe.waitForConnected(200);
        probe.abort();
        return listening || program->state() == QProcess::NotRunning;
    }, kProgramLimitMs)) << said.toStdString();
    ASSERT_EQ(program->state(), QProcess::Running) << said.toStdString();
    program->terminate();
    ASSERT_TRUE(program->waitForFinished(kProgramLimitMs));
    said += QString::fromLocal8Bit(program->readAllStandardError());
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("The helper program"))) << said.toStdString();
}

// A program held in its quit (pending work a quit waits for, the service slow) takes no hand-over: a start made then,
// by File › Quit or by a stop signal, waits for it to let the data folder go and then runs, instead of handing itself
// to a program that ends. The first copy is a child of this executable holding the folder as main() does; the second
// is the real program.
constexpr char kQuittingHome[] = "TESSARY_TEST_QUITTING_HOME";
constexpr char kQuittingRuntime[] = "TESSARY_TEST_QUITTING_RUNTIME";
constexpr char kQuittingBy[] = "TESSARY_TEST_QUITTING_BY";
constexpr char kChildListening[] = "listening";
constexpr char kChildQuitting[] = "quitting";
constexpr char kChildEnded[] = "ended";

TEST(ProgramDataFolder, AStartMadeWhileTheProgramQuitsWaitsForItAndRuns)
{
    struct Case {
        const char *name;
        const char *quitBy; // "quit": File › Quit; "signal": SIGTERM from here
    };
    for (const Case &test : {Case{"File › Quit", "quit"}, Case{"SIGTERM", "signal"}}) {
        SCOPED_TRACE(test.name);
        QTemporaryDir home;
        QTemporaryDir runtime;
        ASSERT_TRUE(home.isValid() && runtime.isValid());
        QProcess first;
        QProcessEnvironment firstEnvironment = childCaseEnvironment();
        const QProcessEnvironment own = homeEnvironment(home, runtime.path());
        for (const QString &name : own.keys())
            firstEnvironment.insert(name, own.value(name));
        firstEnvironment.insert(QString::fromLatin1(kQuittingHome), home.path());
        firstEnvironment.insert(QString::fromLatin1(kQuittingRuntime), runtime.path());
        firstEnvironment.insert(QString::fromLatin1(kQuittingBy), QString::fromLatin1(test.quitBy));
        first.setProcessEnvironment(firstEnvironment);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=ProgramDataFolder.DISABLED_ChildProgramHeldInItsQuit")});
        ASSERT_TRUE(first.waitForStarted());
        QByteArray firstSaid;
        const auto firstSays = [&](const char *line) {
            return QTest::qWaitFor([&] {
                firstSaid += first.readAllStandardOutput();
                return firstSaid.contains(line) || first.state() == QProcess::NotRunning;
            }, kProgramLimitMs) && firstSaid.contains(line);
        };
        ASSERT_TRUE(firstSays(kChildListening)) << firstSaid.toStdString();
        if (QByteArray(test.quitBy) == "signal")
            ASSERT_TRUE(signalProcess(first, SIGTERM));
        else
            first.write("quit\n");
        ASSERT_TRUE(firstSays(kChildQuitting)) << firstSaid.toStdString();
        const std::optional<QString> socket = callbackHandoffServerName(AppInfo::current().bundleId, runtime.path());
        ASSERT_TRUE(socket);
        EXPECT_FALSE(listensAt(*socket)) << "a quitting program takes no hand-over";

        // The second start, made while the first waits in its quit: it says it waits.
        std::unique_ptr<QProcess> second = startProgram(own);
        QString secondSaid;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            secondSaid += QString::fromLocal8Bit(second->readAllStandardError());
            return secondSaid.contains(runningProgramClosingMessage()) || second->state() == QProcess::NotRunning;
        }, kProgramLimitMs)) << secondSaid.toStdString();
        ASSERT_EQ(second->state(), QProcess::Running) << secondSaid.toStdString();
        EXPECT_FALSE(secondSaid.contains(runningProgramActivatedMessage())) << secondSaid.toStdString();

        // The first's pending work finishes; it ends, and the second takes the folder and runs.
        first.write("done\n");
        ASSERT_TRUE(first.waitForFinished(kProgramLimitMs));
        firstSaid += first.readAllStandardOutput();
        EXPECT_TRUE(firstSaid.contains(kChildEnded)) << firstSaid.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            secondSaid += QString::fromLocal8Bit(second->readAllStandardError());
            return listensAt(*socket) || second->state() == QProcess::NotRunning;
        }, kProgramLimitMs)) << secondSaid.toStdString();
        ASSERT_EQ(second->state(), QProcess::Running) << secondSaid.toStdString();
        EXPECT_EQ(DataFolderLock::take(dataFolderOf(home)).outcome(), DataFolderLock::Outcome::heldByOther);

        // Told to stop, it ends as the shells report a process a signal ended.
        second->terminate();
        ASSERT_TRUE(second->waitForFinished(kProgramLimitMs));
        secondSaid += QString::fromLocal8Bit(second->readAllStandardError());
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit) << secondSaid.toStdString();
        EXPECT_EQ(second->exitCode(), 128 + SIGTERM) << secondSaid.toStdString();
    }
}

// The first copy of the case above (run only by it): the program on a test environment under the real program's
// name, holding the real program's data folder, its event loop running; a line "quit" on its input chooses File ›
// Quit, and the work the quit waits for ends at the next line.
TEST(ProgramDataFolder, DISABLED_ChildProgramHeldInItsQuit)
{
    const QString home = qEnvironmentVariable(kQuittingHome);
    ASSERT_FALSE(home.isEmpty());
    const auto say = [](const char *line) {
        std::fprintf(stdout, "%s\n", line);
        std::fflush(stdout);
    };
    const DataFolderLock folder = DataFolderLock::take(
        programDataFolder(QDir(home).filePath(QStringLiteral("data")), AppInfo::current().bundleId));
    ASSERT_EQ(folder.outcome(), DataFolderLock::Outcome::held);
    AppEnvironment environment = AppEnvironment::forTests(home);
    environment.appInfo.bundleId = AppInfo::current().bundleId;
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
    // Time passes only when told: the quit's bound never ends its wait, the work's end does.
    auto clock = std::make_shared<TestClock>();
    auto sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    environment.sleeper = std::shared_ptr<Sleeper>(sleeper.get(), [sleeper, clock](Sleeper *) {});
    auto program = std::make_unique<Program>(environment);
    bool workPending = true;
    Completion<> workDone;
    program->model()->addQuitWork({[&workPending] { return workPending; }, [workDone]() -> QCoro::Task<> {
        auto finishing = workDone;
        co_await finishing;
    }});
    program->start();
    ASSERT_TRUE(program->handoffReceiver().isListening());
    QObject::connect(&program->controller(), &AppController::quitUnderWayChanged, [&say](bool underWay) {
        if (underWay)
            say(kChildQuitting);
    });
    QSocketNotifier input(0, QSocketNotifier::Read);
    MainWindow &window = program->window();
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        const ssize_t read = ::read(0, line, sizeof line - 1);
        if (read <= 0) {
            input.setEnabled(false);
            return;
        }
        if (QByteArray(line).startsWith("quit"))
            window.quitAction()->trigger();
        else {
            workPending = false;
            workDone.complete();
        }
    });
    say(kChildListening);
    (void)QApplication::exec();
    say(kChildEnded);
    program.reset();
}

// A save cut short by an earlier end (kill -9 in the middle of the library's save) left its temporary file beside the
// store: the next start, holding the data folder, removes it, and the store reads whole. Only such temporaries go:
// a file of another name, and a link named as one, stay.
TEST(ProgramLaunch, AStartRemovesTheTemporaryFilesOfSavesCutShort)
{
    QTemporaryDir home;
    QTemporaryDir runtime;
    ASSERT_TRUE(home.isValid() && runtime.isValid());
    const QDir account(QDir(dataFolderOf(home)).filePath(QStringLiteral("accounts/account-1")));
    ASSERT_TRUE(QDir().mkpath(account.path()));
    const QByteArray library = R"([{"id":"6F2B0A9E-3C1D-4E5F-8A7B-9C0D1E2F3A4B","kind":"image","prompt":"a harbour"}])";
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(account.filePath(QStringLiteral("library.json")), library));
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-3600);
    struct Left {
        QString path;
        bool goes;
    };
    const QString cache = QDir(home.filePath(QStringLiteral("cache"))).filePath(AppInfo::current().bundleId);
    ASSERT_TRUE(QDir().mkpath(cache));
    const std::vector<Left> left{
        {account.filePath(QStringLiteral(".library.json.1f2e3d4c5b6a7980.tmp")), true},
        {QDir(dataFolderOf(home)).filePath(QStringLiteral(".pending-generations-v1.json.a3.tmp")), true},
        {QDir(cache).filePath(QStringLiteral(".queue.json.77c0ffee.tmp")), true},
        {account.filePath(QStringLiteral(".library.json.notes.tmp")), false},
        {account.filePath(QStringLiteral("library.json.1f2e3d4c5b6a7980.tmp")), false},
    };
    for (const Left &file : left) {
        ASSERT_TRUE(write(file.path, QByteArray(64 * 1024, '[')));
        QFile touched(file.path);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite) && touched.setFileTime(earlier, QFileDevice::FileModificationTime));
    }
    // A link named as a temporary: neither followed nor removed.
    const QString target = home.filePath(QStringLiteral("kept.txt"));
    ASSERT_TRUE(write(target, "kept"));
    const QString link = account.filePath(QStringLiteral(".library.json.0badc0de.tmp"));
    ASSERT_TRUE(QFile::link(target, link));

    std::unique_ptr<QProcess> program = startProgram(homeEnvironment(home, runtime.path()));
    const std::optional<QString> socket = callbackHandoffServerName(AppInfo::current().bundleId, runtime.path());
    ASSERT_TRUE(socket);
    QString said;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        said += QString::fromLocal8Bit(program->readAllStandardError());
        return (listensAt(*socket) && !QFileInfo::exists(left.front().path)) || program->state() == QProcess::NotRunning;
    }, kProgramLimitMs)) << said.toStdString();
    ASSERT_EQ(program->state(), QProcess::Running) << said.toStdString();
    // Each goes with the first; the walk is done once its folders are.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::none_of(left.begin(), left.end(), [](const Left &file) { return file.goes && QFileInfo::exists(file.path); });
    }, kProgramLimitMs));
    program->terminate();
    ASSERT_TRUE(program->waitForFinished(kProgramLimitMs));
    for (const Left &file : left)
        EXPECT_EQ(QFileInfo::exists(file.path), !file.goes) << file.path.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
    QFile store(account.filePath(QStringLiteral("library.json")));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_TRUE(JSONValue::tryParse(store.readAll()).has_value());
}

// The program's log goes to the platform's log, not to the terminal it was started from; Qt's switch keeps it on
// stderr. Told to stop, the program logs that it quits, and ends as the shells report a process a signal ended.
TEST(ProgramLaunch, ItsLogGoesToThePlatformsLogAndQtsSwitchKeepsItOnStderr)
{
    const QString logged = QStringLiteral("tessary.app: Told to stop: quitting without questions.");
    for (const bool onStderr : {false, true}) {
        SCOPED_TRACE(onStderr ? "QT_FORCE_STDERR_LOGGING=1" : "the program's own way");
        QTemporaryDir home;
        QTemporaryDir runtime;
        ASSERT_TRUE(home.isValid() && runtime.isValid());
        QProcessEnvironment environment = homeEnvironment(home, runtime.path());
        if (onStderr)
            environment.insert(QString::fromLatin1(kLogToStderrVariable), QStringLiteral("1"));
        else
            environment.remove(QString::fromLatin1(kLogToStderrVariable));
        std::unique_ptr<QProcess> program = startProgram(environment);
        const std::optional<QString> socket = callbackHandoffServerName(AppInfo::current().bundleId, runtime.path());
        ASSERT_TRUE(socket);
        ASSERT_TRUE(QTest::qWaitFor([&] { return listensAt(*socket) || program->state() == QProcess::NotRunning; },
            kProgramLimitMs));
        program->terminate();
        ASSERT_TRUE(program->waitForFinished(kProgramLimitMs));
        const QString said = QString::fromLocal8Bit(program->readAllStandardError());
        EXPECT_EQ(said.contains(logged), onStderr) << said.toStdString();
        if (!onStderr)
            EXPECT_FALSE(said.contains(QStringLiteral("tessary."))) << said.toStdString();
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 128 + SIGTERM);
    }
}
