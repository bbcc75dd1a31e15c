// The program's restart for a language switch: the receiver lets go of the single-instance socket first, a fresh
// instance starts (the real executable in the last case) and takes it over, this one quits; a start that fails
// keeps this instance listening.
#include "Tessary/app/ProgramRelaunch.h"
#include "Tessary/auth/CallbackHandoff.h"
#include "Tessary/platform/AppInfo.h"
#include "tests/app/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace tessary;
using namespace tessary::test;

namespace {

// Probes as a real client would: it connects, waits at most 200 ms, then drops the connection. A
// missing or refusing socket gives false, so the call can be repeated while a listener is still
// starting.
bool someoneListensAt(const QString &serverName)
{
    QLocalSocket probe;
    probe.connectToServer(serverName);
    const bool answered = probe.waitForConnected(200);
    probe.abort();
    return answered;
}

} // namespace

TEST(ProgramRelaunch, ArgumentsDropTheProgramAndCallbackAddresses)
{
    // Four arguments go in and two come out: the first goes as the program's own path, the third
    // as a callback address, and the rest keep their order.
    EXPECT_EQ(relaunchArguments({QStringLiteral("/usr/bin/tessary"), QStringLiteral("--verbose"),
                  QStringLiteral("tessary-signin://auth/done?state=n"), QStringLiteral("film.mp4")}),
        (QStringList{QStringLiteral("--verbose"), QStringLiteral("film.mp4")}));
    EXPECT_TRUE(relaunchArguments({QStringLiteral("/usr/bin/tessary")}).isEmpty());
}

TEST(ProgramRelaunch, AFailedStartListensAgainAndReportsIt)
{
    const RuntimeFolder runtime;
    CallbackHandoffReceiver receiver(QDir(runtime.path()).filePath(QStringLiteral("relaunch.signin")));
    ASSERT_TRUE(receiver.listen());
    int quits = 0;
    int failures = 0;
    // Starts as true so that the check below also fails if the start function is never called.
    bool listeningAtStart = true;
    // Stands in for a process start that fails, and notes whether the socket was still held at
    // that moment.
    RelaunchServices services{&receiver, [&](const QString &, const QStringList &) {
                                  listeningAtStart = receiver.isListening();
                                  return false;
                              },
        [&quits] { ++quits; }};
    relaunchProgram(services, [&failures] { ++failures; });
    EXPECT_FALSE(listeningAtStart);
    EXPECT_TRUE(receiver.isListening());
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(quits, 0);

    // The second round reuses the receiver, which listens again after the failure. The counters
    // carry over, so failures stays at 1 while quits goes from 0 to 1.
    services.startDetached = [](const QString &, const QStringList &) { return true; };
    relaunchProgram(services, [&failures] { ++failures; });
    EXPECT_FALSE(receiver.isListening());
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(quits, 1);
}

TEST(ProgramRelaunch, TheRealProgramStartsAndTakesOverTheSocket)
{
    const RuntimeFolder runtime;
    QTemporaryDir home;
    // The name is derived from the bundle id, not made up as in the test above, because the real
    // executable works out its own name and both must meet at the same socket.
    const std::optional<QString> serverName = callbackHandoffServerName(AppInfo::current().bundleId);
    ASSERT_TRUE(serverName);
    CallbackHandoffReceiver receiver(*serverName);
    ASSERT_TRUE(receiver.listen());

    qint64 started = 0;
    int quits = 0;
    int failures = 0;
    RelaunchServices services{&receiver, [&](const QString &, const QStringList &arguments) {
                                  // The fresh instance is the real program, in a home of its own.
                                  QProcess process;
                                  process.setProgram(QStringLiteral(TESSARY_EXECUTABLE));
                                  process.setArguments(arguments);
                                  // The child inherits this process's environment; only the keys
                                  // below are replaced.
                                  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                                  environment.insert(QStringLiteral("HOME"), home.path());
                                  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
                                  environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
                                  environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
                                  // Nothing listens at this bus address, so the child stays off
                                  // the desktop session's bus.
                                  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
                                  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
                                  process.setProcessEnvironment(environment);
                                  // A detached process outlives the local QProcess; its process id
                                  // is written to started.
                                  return process.startDetached(&started);
                              },
        [&quits] { ++quits; }};
    relaunchProgram(services, [&failures] { ++failures; });
    // Stops here if there is no process id: kill with 0 would signal the test's own process group.
    ASSERT_NE(started, 0);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(failures, 0);
    // With this receiver closed, an answer to the probe below has to come from another listener.
    EXPECT_FALSE(receiver.isListening());
    // The new instance found nobody to hand itself to, so it runs and listens at the name itself.
    const bool tookOver = QTest::qWaitFor([&] { return someoneListensAt(*serverName); }, 20000);
    ::kill(static_cast<pid_t>(started), SIGTERM);
    // Checked only after the signal is sent, so the child is told to end even when the takeover
    // timed out.
    EXPECT_TRUE(tookOver);
}
