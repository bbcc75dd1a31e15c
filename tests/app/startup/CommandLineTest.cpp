// The program's command line is read before any window system is opened: the usage and the version anywhere, and a
// launch with no display (a terminal over ssh, a service), or with one it cannot open (an X server gone, a Wayland
// socket without its compositor, a window system not installed), ends with a sentence instead of the window system's
// abort. The program runs as a child with an empty environment, as such a launch has it.
#include "Tessary/app/CommandLine.h"
#include "Tessary/platform/BuildInfo.h"
#include "Tessary/ui/WindowSystemOpening.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstddef>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tessary;

namespace {

struct Ended {
    QProcess::ExitStatus how = QProcess::CrashExit;
    int status = -1;
    QString out;
    QString errors;
};

// The program started by `env -i`: not one variable of this test's reaches it, only `variables` ("NAME=value").
Ended runWithEmptyEnvironment(const QStringList &arguments, const QStringList &variables = {})
{
    QProcess program;
    program.start(QStringLiteral("/usr/bin/env"),
        QStringList{QStringLiteral("-i")} + variables + QStringList{QStringLiteral(TESSARY_PROGRAM)} + arguments);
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

// An X display that no server of this machine holds: neither its socket nor its lock is there (a server listens at
// both, its abstract socket among them).
QString unheldDisplay()
{
    for (int number = 57;; ++number) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return QStringLiteral(":%1").arg(number);
    }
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
        // Wherever it is asked, and before any window system is opened.
        {"--version before a platform", {QStringLiteral("--version"), QStringLiteral("-platform"), QStringLiteral("offscreen")},
         0, version, QString()},
        {"--version after a platform", {QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--version")}, 0,
         version, QString()},
        {"the first of --help and --version", {QStringLiteral("--help"), QStringLiteral("--version")}, 0, usage, QString()},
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

// A display that is named but cannot be opened: one sentence naming it on stderr, status 1, no abort and no core, and
// none of Qt's own lines about its platform.
TEST(CommandLine, AWindowSystemNamedButNotOpenedIsSaidInOneSentence)
{
    const QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString display = unheldDisplay();
    const QString displayVariable = QStringLiteral("DISPLAY=") + display;
    const QString runtimeVariable = QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path();
    const QString noCompositor = QStringLiteral("WAYLAND_DISPLAY=wayland-57");
    // Qt's Wayland platform comes with the package, not with every machine the tests run on: without it the
    // sentence says so, with it that no compositor answers. Either names Wayland.
    const QString wayland = QStringLiteral("ayland");
    struct Case {
        const char *name;
        QStringList variables;
        QStringList arguments;
        // The whole sentence, or, where it depends on what this machine has installed, a part of it.
        QString sentence;
        QString names;
    };
    const QString x = QStringLiteral("Tessary cannot open its window: no X server answers on the display %1.").arg(display);
    const Case cases[] = {
        {"an X display without its server", {displayVariable}, {}, x, display},
        {"an X display without its server, for a sign-in", {displayVariable},
         {QStringLiteral("vemaris-tessary://auth/done?state=n")}, x, display},
        {"xcb chosen without a display", {QStringLiteral("QT_QPA_PLATFORM=xcb")}, {},
         QStringLiteral("Tessary cannot open its window: the window system \"xcb\" needs an X display, and DISPLAY names none."),
         QStringLiteral("xcb")},
        {"-platform xcb on a display without its server", {displayVariable},
         {QStringLiteral("-platform"), QStringLiteral("xcb")}, x, display},
        {"a platform that does not exist", {displayVariable}, {QStringLiteral("-platform"), QStringLiteral("nosuch")},
         QStringLiteral("Tessary cannot open its window: the window system \"nosuch\" is not installed."),
         QStringLiteral("nosuch")},
        {"a Wayland display without its compositor", {noCompositor, runtimeVariable}, {}, QString(), wayland},
        {"-platform wayland without a compositor", {noCompositor, runtimeVariable},
         {QStringLiteral("-platform"), QStringLiteral("wayland")}, QString(), wayland},
        {"-platform wayland with an X display", {displayVariable, runtimeVariable},
         {QStringLiteral("--platform"), QStringLiteral("wayland")}, QString(), wayland},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // The platforms that draw on the machine's own devices, where it has none of them (a container, a server): KMS
    // for eglfs and minimalegl, a framebuffer for linuxfb. Each aborted in its own way (no DRM device, no EGL display,
    // a window made with no screen).
    const bool noKms = QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("card*")}, QDir::System).isEmpty();
    for (const char *platform : {"eglfs", "minimalegl", "linuxfb"}) {
        const QString name = QString::fromLatin1(platform);
        if (name == u"linuxfb" ? QFileInfo::exists(QStringLiteral("/dev/fb0")) : !noKms)
            continue;
        all.push_back({platform, {runtimeVariable}, {QStringLiteral("-platform"), name},
            QStringLiteral("Tessary cannot open its window: the window system \"%1\" could not be started.").arg(name), name});
    }
    for (const Case &c : all) {
        const Ended ended = runWithEmptyEnvironment(c.arguments, c.variables);
        EXPECT_EQ(ended.how, QProcess::NormalExit) << c.name;
        EXPECT_EQ(ended.status, 1) << c.name << ": " << ended.errors.toStdString();
        EXPECT_EQ(ended.out, QString()) << c.name;
        if (!c.sentence.isEmpty())
            EXPECT_EQ(ended.errors, c.sentence + u'\n') << c.name;
        EXPECT_EQ(ended.errors.count(u'\n'), 1) << c.name << ": " << ended.errors.toStdString();
        EXPECT_TRUE(ended.errors.startsWith(QStringLiteral("Tessary cannot open its window"))) << c.name;
        EXPECT_TRUE(ended.errors.contains(c.names)) << c.name << ": " << ended.errors.toStdString();
    }
}

// An argument the program does not take is named, and the launch ends with status 2 before anything is made; the
// window system's own options (taken by it) and a sign-in address are taken.
TEST(CommandLine, AnArgumentTheProgramDoesNotTakeIsNamedAndEndsTheLaunch)
{
    struct Case {
        const char *name;
        QStringList arguments;
        QString sentence;
    };
    const QString url = QStringLiteral("vemaris-tessary://auth/done?state=n");
    const Case cases[] = {
        {"an unknown option", {QStringLiteral("--bogus")},
         QStringLiteral("tessary: unknown option “--bogus” (tessary --help lists the options).\n")},
        {"the film render after a platform", {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("editlab-render")},
         QStringLiteral("tessary: editlab-render comes first: tessary editlab-render PROJECT --output FILE.mp4 (tessary "
                        "--help lists the options).\n")},
        {"a word", {QStringLiteral("harbour")},
         QStringLiteral("tessary: “harbour” is neither an option nor a sign-in address (tessary --help lists what it takes).\n")},
        // The window system's own option and the address are taken; the one after them is named.
        {"after Qt's option and a sign-in address", {QStringLiteral("-reverse"), url, QStringLiteral("-x")},
         QStringLiteral("tessary: unknown option “-x” (tessary --help lists the options).\n")},
    };
    for (const Case &c : cases) {
        const Ended ended = runWithEmptyEnvironment(c.arguments, {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
        EXPECT_EQ(ended.how, QProcess::NormalExit) << c.name;
        EXPECT_EQ(ended.status, 2) << c.name << ": " << ended.errors.toStdString();
        EXPECT_EQ(ended.out, QString()) << c.name;
        EXPECT_EQ(ended.errors, c.sentence) << c.name;
    }
}

// The sentence as the launch named its window system, one case for each way of naming it.
TEST(CommandLine, TheSentenceNamesWhatTheLaunchNamed)
{
    struct Case {
        const char *name;
        QStringList arguments;
        std::vector<std::pair<QString, QString>> variables;
        QStringList notInstalled;
        QString sentence;
    };
    const QString prefix = QStringLiteral("Tessary cannot open its window: ");
    const Case cases[] = {
        {"the session's X display", {}, {{QStringLiteral("DISPLAY"), QStringLiteral(":57")}}, {},
         QStringLiteral("no X server answers on the display :57.")},
        // A Wayland desktop names its X server as well: the X display is the one a failed start speaks of.
        {"the session's X and Wayland displays", {},
         {{QStringLiteral("DISPLAY"), QStringLiteral(":1")}, {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-1")}},
         {QStringLiteral("wayland")}, QStringLiteral("no X server answers on the display :1.")},
        {"the session's Wayland display", {},
         {{QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-1")}, {QStringLiteral("XDG_RUNTIME_DIR"), QDir::tempPath()}},
         {}, QStringLiteral("no Wayland compositor answers on the display wayland-1.")},
        // The Wayland display's name is looked up in the runtime folder: without one, that is what is missing.
        {"a Wayland display without a runtime folder", {}, {{QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-1")}},
         {}, QStringLiteral("a Wayland display is reached through the runtime folder XDG_RUNTIME_DIR, which names none.")},
        {"a Wayland display whose runtime folder is not there", {QStringLiteral("-platform"), QStringLiteral("wayland")},
         {{QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/nonexistent/run")}}, {},
         QStringLiteral("a Wayland display is reached through the runtime folder XDG_RUNTIME_DIR, which names none.")},
        {"a Wayland display named by its socket's path", {},
         {{QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("/run/user/1000/wayland-1")}}, {},
         QStringLiteral("no Wayland compositor answers on the display /run/user/1000/wayland-1.")},
        {"the session's Wayland display without Qt's plugin", {}, {{QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-1")}},
         {QStringLiteral("wayland")}, QStringLiteral("the window system \"wayland\" is not installed.")},
        {"wayland chosen with no display named", {QStringLiteral("-platform"), QStringLiteral("wayland")},
         {{QStringLiteral("XDG_RUNTIME_DIR"), QDir::tempPath()}}, {},
         QStringLiteral("no Wayland compositor answers on the display wayland-0.")},
        // The last option counts, as Qt reads it, over the environment's choice.
        {"the last -platform", {QStringLiteral("-platform"), QStringLiteral("wayland"), QStringLiteral("--platform"), QStringLiteral("xcb")},
         {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland")}, {QStringLiteral("DISPLAY"), QStringLiteral(":3")}}, {},
         QStringLiteral("no X server answers on the display :3.")},
        {"the first of a list, without its options", {},
         {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("eglfs:size=800x600;xcb")}}, {},
         QStringLiteral("the window system \"eglfs\" could not be started.")},
        {"xcb without a display", {}, {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}}, {},
         QStringLiteral("the window system \"xcb\" needs an X display, and DISPLAY names none.")},
        {"a platform Qt found no plugin for", {QStringLiteral("-platform"), QStringLiteral("nosuch")}, {},
         {QStringLiteral("nosuch")}, QStringLiteral("the window system \"nosuch\" is not installed.")},
    };
    for (const Case &c : cases) {
        QProcessEnvironment environment;
        for (const auto &[name, value] : c.variables)
            environment.insert(name, value);
        EXPECT_EQ(windowSystemFailureMessage(c.arguments, environment, c.notInstalled), prefix + c.sentence) << c.name;
    }
    // A server that listens but refuses is not one that does not answer.
    QProcessEnvironment x;
    x.insert(QStringLiteral("DISPLAY"), QStringLiteral(":57"));
    EXPECT_EQ(windowSystemFailureMessage({}, x, {}, true),
        prefix + QStringLiteral("the X server on the display :57 refused the connection."));
}

namespace {

// An X display's socket (the abstract one, as the X library tries first) that takes each connection and closes it
// at once, as a server that refuses the client does; for as long as it lives.
class RefusingXServer {
public:
    explicit RefusingXServer(const QString &display)
    {
        const QByteArray path = QStringLiteral("/tmp/.X11-unix/X%1").arg(display.mid(1)).toLocal8Bit();
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, path.constData(), std::size_t(path.size()));
        m_descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(path.size()));
        if (m_descriptor < 0 || ::bind(m_descriptor, reinterpret_cast<const sockaddr *>(&address), length) != 0
            || ::listen(m_descriptor, 8) != 0)
            return;
        m_listening = true;
        m_taker = std::thread([this] {
            for (;;) {
                const int client = ::accept4(m_descriptor, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    return;
                ::close(client);
            }
        });
    }
    ~RefusingXServer()
    {
        if (m_descriptor >= 0)
            ::shutdown(m_descriptor, SHUT_RDWR);
        if (m_taker.joinable())
            m_taker.join();
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    [[nodiscard]] bool listening() const { return m_listening; }

private:
    int m_descriptor = -1;
    bool m_listening = false;
    std::thread m_taker;
};

constexpr char kOpeningChild[] = "TESSARY_TEST_OPENING_CHILD";

} // namespace

// A display whose server takes the connection and refuses the client is said as such; and what the window system's
// libraries write to stderr themselves while the application is made (libwayland's "XDG_RUNTIME_DIR is invalid or
// not set") is passed on when the window system opens, dropped when the launch ends with its sentence.
TEST(CommandLine, ARefusingDisplayAndTheLibrariesOwnLinesAreSaidRightly)
{
    const QString display = unheldDisplay();
    {
        RefusingXServer server(display);
        ASSERT_TRUE(server.listening());
        EXPECT_TRUE(xServerListens(display));
        const Ended ended = runWithEmptyEnvironment({}, {QStringLiteral("DISPLAY=") + display});
        EXPECT_EQ(ended.status, 1) << ended.errors.toStdString();
        EXPECT_EQ(ended.errors,
            QStringLiteral("Tessary cannot open its window: the X server on the display %1 refused the connection.\n")
                .arg(display));
    }
    EXPECT_FALSE(xServerListens(display));

    const QString libraryLine = QStringLiteral("error: XDG_RUNTIME_DIR is invalid or not set in the environment.");
    for (const char *end : {"fails", "opens"}) {
        SCOPED_TRACE(end);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("TESSARY_TEST_SOURCES"));
        environment.remove(QStringLiteral("GTEST_OUTPUT"));
        environment.insert(QString::fromLatin1(kOpeningChild), QString::fromLatin1(end));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=CommandLine.DISABLED_ChildOpeningAWindowSystem")});
        ASSERT_TRUE(child.waitForFinished(60'000));
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        if (QByteArray(end) == "fails") {
            EXPECT_EQ(child.exitCode(), 1);
            EXPECT_FALSE(errors.contains(libraryLine)) << errors.toStdString();
            EXPECT_TRUE(errors.endsWith(QStringLiteral("Tessary cannot open its window: a Wayland display is reached "
                                                       "through the runtime folder XDG_RUNTIME_DIR, which names none.\n")))
                << errors.toStdString();
        } else {
            EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
            EXPECT_TRUE(errors.contains(libraryLine + u'\n')) << errors.toStdString();
        }
    }
}

// The child of the case above: a window system's opening held while a library writes its own line to stderr; then
// the opening fails, or ends as one whose window system opened.
TEST(CommandLine, DISABLED_ChildOpeningAWindowSystem)
{
    const QString end = qEnvironmentVariable(kOpeningChild);
    ASSERT_FALSE(end.isEmpty());
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-57"));
    {
        WindowSystemOpening opening({QStringLiteral("-platform"), QStringLiteral("wayland")}, environment);
        const QByteArray line = "error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n";
        ASSERT_EQ(::write(STDERR_FILENO, line.constData(), std::size_t(line.size())), line.size());
        if (end == QStringLiteral("fails"))
            opening.fail();
    }
}

// The film render of the command line reads its own options: its usage on stdout, with no window system named.
TEST(CommandLine, TheFilmRenderCommandPrintsItsUsage)
{
    for (const char *option : {"--help", "-h"}) {
        const Ended ended = runWithEmptyEnvironment({QStringLiteral("editlab-render"), QString::fromLatin1(option)});
        EXPECT_EQ(ended.how, QProcess::NormalExit) << option;
        EXPECT_EQ(ended.status, 0) << option << ": " << ended.errors.toStdString();
        EXPECT_TRUE(ended.out.startsWith(QStringLiteral(
            "usage: tessary editlab-render PROJECT --output FILE.mp4 [--report FILE.json] [--verbose]\n")))
            << ended.out.toStdString();
        EXPECT_EQ(ended.errors, QString()) << option;
    }
    // Its version as the program's, wherever it is asked.
    const QString version = QStringLiteral("Tessary %1\n").arg(QString::fromLatin1(buildinfo::kVersion));
    for (const QStringList &arguments : {QStringList{QStringLiteral("--version")},
             QStringList{QStringLiteral("project.editlab.json"), QStringLiteral("--version")}}) {
        const Ended ended = runWithEmptyEnvironment(QStringList{QStringLiteral("editlab-render")} + arguments);
        EXPECT_EQ(ended.how, QProcess::NormalExit) << arguments.join(u' ').toStdString();
        EXPECT_EQ(ended.status, 0) << ended.errors.toStdString();
        EXPECT_EQ(ended.out, version);
        EXPECT_EQ(ended.errors, QString());
    }
}
