// The program's command line is read before any window system is opened: the usage anywhere, and a launch with no
// display (a terminal over ssh, a service) ends with a sentence instead of the window system's abort. The program
// runs as a child with an empty environment, as such a launch has it.
#include "Tessary/app/CommandLine.h"
#include "Tessary/platform/BuildInfo.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <utility>
#include <vector>

using namespace tessary;

namespace {

struct Ended {
    QProcess::ExitStatus how = QProcess::CrashExit;
    int status = -1;
    QString out;
    QString errors;
};

// The program started by `env -i`: not one variable of this test's reaches it.
Ended runWithEmptyEnvironment(const QStringList &arguments)
{
    QProcess program;
    program.start(QStringLiteral("/usr/bin/env"), QStringList{QStringLiteral("-i"), QStringLiteral(TESSARY_PROGRAM)} + arguments);
    Ended ended;
    // Started and waited for at once: no event loop runs between, so its end is this wait's to see.
    if (!program.waitForFinished(60'000)) {
        ADD_FAILURE() << "the program did not end: " << program.errorString().toStdString();
        program.kill();
        program.waitForFinished();
        return ended;
    }
    ended.how = program.exitStatus();
    ended.status = program.exitCode();
    ended.out = QString::fromUtf8(program.readAllStandardOutput());
    ended.errors = QString::fromUtf8(program.readAllStandardError());
    return ended;
}

} // namespace

TEST(CommandLine, ALaunchNamesAWindowSystemByADisplayAPlatformOrQtsOption)
{
    const QString url = QStringLiteral("vemaris-tessary://auth/done?state=n");
    struct Case {
        const char *name;
        QStringList arguments;
        std::vector<std::pair<QString, QString>> variables;
        bool named;
    };
    const Case cases[] = {
        {"nothing", {}, {}, false},
        {"a home and a path only", {}, {{QStringLiteral("HOME"), QStringLiteral("/home/a")}, {QStringLiteral("PATH"), QStringLiteral("/usr/bin")}}, false},
        {"an X display", {}, {{QStringLiteral("DISPLAY"), QStringLiteral(":0")}}, true},
        {"an empty DISPLAY", {}, {{QStringLiteral("DISPLAY"), QString()}}, false},
        {"a Wayland display", {}, {{QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0")}}, true},
        {"an empty WAYLAND_DISPLAY", {}, {{QStringLiteral("WAYLAND_DISPLAY"), QString()}}, false},
        {"a platform in the environment", {}, {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}}, true},
        {"-platform NAME", {QStringLiteral("-platform"), QStringLiteral("offscreen")}, {}, true},
        {"--platform NAME after a URL", {url, QStringLiteral("--platform"), QStringLiteral("xcb")}, {}, true},
        {"-platform with no name after it", {QStringLiteral("-platform")}, {}, false},
        {"-platform with an empty name", {QStringLiteral("-platform"), QString()}, {}, false},
        {"a sign-in URL only", {url}, {}, false},
    };
    for (const Case &c : cases) {
        QProcessEnvironment environment;
        for (const auto &[name, value] : c.variables)
            environment.insert(name, value);
        EXPECT_EQ(namesWindowSystem(c.arguments, environment), c.named) << c.name;
    }
}

TEST(CommandLine, TheProgramReadsItBeforeAnyWindowSystemIsOpened)
{
    const QString usage = commandLineUsage();
    ASSERT_TRUE(usage.startsWith(QStringLiteral("Usage: tessary"))) << usage.toStdString();
    for (const char *option : {"--help", "-h", "--version", "-platform"})
        EXPECT_TRUE(usage.contains(QString::fromLatin1(option))) << option;
    const QString refused = noDisplayMessage() + u'\n';
    EXPECT_EQ(refused, QStringLiteral("Tessary needs a graphical session: no display was found.\n"));
    const QString version = QStringLiteral("Tessary %1\n").arg(QString::fromLatin1(buildinfo::kVersion));

    struct Case {
        const char *name;
        QStringList arguments;
        int status;
        QString out;
        QString errors;
    };
    const Case cases[] = {
        {"--help", {QStringLiteral("--help")}, 0, usage, QString()},
        {"-h", {QStringLiteral("-h")}, 0, usage, QString()},
        // Even with a window system named: nothing is opened to print the options.
        {"--help with a platform", {QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--help")}, 0,
         usage, QString()},
        {"a plain start", {}, 1, QString(), refused},
        // A browser's hand-off with no display is refused the same way, before any hand-off is tried.
        {"a sign-in URL", {QStringLiteral("vemaris-tessary://auth/done?state=n")}, 1, QString(), refused},
        {"--version", {QStringLiteral("--version")}, 0, version, QString()},
    };
    for (const Case &c : cases) {
        const Ended ended = runWithEmptyEnvironment(c.arguments);
        // A normal end: no abort, no core.
        EXPECT_EQ(ended.how, QProcess::NormalExit) << c.name;
        EXPECT_EQ(ended.status, c.status) << c.name << ": " << ended.errors.toStdString();
        EXPECT_EQ(ended.out, c.out) << c.name;
        EXPECT_EQ(ended.errors, c.errors) << c.name;
    }
}
