#include "Tessary/ui/WindowSystemOpening.h"

#include "Tessary/config/LocalizedText.h"

#include <QByteArray>
#include <QGuiApplication>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessary {

namespace {

// The platform the launch names, as Qt reads it: the last `-platform NAME` of the command line, else QT_QPA_PLATFORM;
// of a list ("wayland;xcb") the first, without its options ("offscreen:configfile=..."). Empty: the session's own.
QString namedPlatform(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QString named;
    for (qsizetype index = 0; index + 1 < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        if (argument == QStringLiteral("-platform") || argument == QStringLiteral("--platform"))
            named = arguments.at(index + 1);
    }
    if (named.trimmed().isEmpty())
        named = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    return named.section(u';', 0, 0).section(u':', 0, 0).trimmed();
}

} // namespace

bool xServerListens(const QString &display)
{
    // "[host]:number[.screen]", the host "unix" or none for this machine's socket.
    static const QRegularExpression form(QStringLiteral("^(.*):(\\d+)(\\.\\d+)?$"));
    const QRegularExpressionMatch parts = form.match(display);
    if (!parts.hasMatch())
        return false;
    const QString host = parts.captured(1);
    const int number = parts.captured(2).toInt();
    if (host.isEmpty() || host == QStringLiteral("unix")) {
        const QByteArray path = QStringLiteral("/tmp/.X11-unix/X%1").arg(number).toLocal8Bit();
        // The abstract socket first, as the X library tries it, then the file.
        for (const bool abstract : {true, false}) {
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const std::size_t offset = abstract ? 1 : 0;
            if (path.size() + offset >= sizeof address.sun_path)
                return false;
            std::memcpy(address.sun_path + offset, path.constData(), std::size_t(path.size()));
            const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + std::size_t(path.size()) + (abstract ? 0 : 1));
            const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (descriptor < 0)
                return false;
            const bool connected = ::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), length) == 0;
            ::close(descriptor);
            if (connected)
                return true;
        }
        return false;
    }
    // A server over the network (an ssh session's forwarding): its port, tried for at most a second.
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.toLocal8Bit().constData(), QByteArray::number(6000 + number).constData(), &hints, &found) != 0)
        return false;
    bool connected = false;
    for (addrinfo *candidate = found; candidate && !connected; candidate = candidate->ai_next) {
        const int descriptor = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
            candidate->ai_protocol);
        if (descriptor < 0)
            continue;
        if (::connect(descriptor, candidate->ai_addr, candidate->ai_addrlen) == 0) {
            connected = true;
        } else if (errno == EINPROGRESS) {
            pollfd writable{descriptor, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof error;
            connected = ::poll(&writable, 1, 1000) == 1
                && ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        ::close(descriptor);
    }
    ::freeaddrinfo(found);
    return connected;
}

QString windowSystemFailureMessage(const QStringList &arguments, const QProcessEnvironment &environment,
    const QStringList &notInstalled, bool displayRefused)
{
    const QString display = environment.value(QStringLiteral("DISPLAY"));
    QString platform = namedPlatform(arguments, environment);
    // Without a platform named, the session's display says which one was meant: an X display first (a Wayland
    // desktop names its X server too), else the Wayland one.
    if (platform.isEmpty())
        platform = display.isEmpty() ? QStringLiteral("wayland") : QStringLiteral("xcb");
    if (notInstalled.contains(platform))
        return applicationText(QStringLiteral("Tessary cannot open its window: the window system \"%1\" is not installed."))
            .arg(platform);
    if (platform == QStringLiteral("xcb")) {
        if (display.isEmpty())
            return applicationText(QStringLiteral(
                "Tessary cannot open its window: the window system \"xcb\" needs an X display, and DISPLAY names none."));
        if (displayRefused)
            return applicationText(QStringLiteral(
                "Tessary cannot open its window: the X server on the display %1 refused the connection."))
                .arg(display);
        return applicationText(QStringLiteral("Tessary cannot open its window: no X server answers on the display %1."))
            .arg(display);
    }
    if (platform.startsWith(QStringLiteral("wayland"))) {
        // The Wayland library's own default when none is named.
        QString wayland = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
        // A display named by its socket's path needs no runtime folder; one named by its name is found in it.
        const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
        if (!wayland.startsWith(u'/') && (runtime.isEmpty() || !QDir::isAbsolutePath(runtime) || !QFileInfo(runtime).isDir()))
            return applicationText(QStringLiteral("Tessary cannot open its window: a Wayland display is reached through "
                                                  "the runtime folder XDG_RUNTIME_DIR, which names none."));
        if (wayland.isEmpty())
            wayland = QStringLiteral("wayland-0");
        return applicationText(
            QStringLiteral("Tessary cannot open its window: no Wayland compositor answers on the display %1."))
            .arg(wayland);
    }
    return applicationText(QStringLiteral("Tessary cannot open its window: the window system \"%1\" could not be started."))
        .arg(platform);
}

namespace {

struct HeldLine {
    QtMsgType type;
    QByteArray category;
    QString message;
};

struct Opening {
    QStringList arguments;
    QProcessEnvironment environment;
    QtMessageHandler previous = nullptr;
    QStringList notInstalled;
    std::vector<HeldLine> held;
    // stderr as it was, while the libraries' own writes go to a file in memory; -1 when they could not be held.
    int savedErrors = -1;
    int heldErrors = -1;
};

Opening *opening = nullptr;

// Lets stderr be stderr again; what the libraries wrote meanwhile is passed on when `passOn`, else dropped.
void releaseErrors(Opening &state, bool passOn)
{
    if (state.savedErrors < 0)
        return;
    std::fflush(stderr);
    ::dup2(state.savedErrors, STDERR_FILENO);
    ::close(state.savedErrors);
    state.savedErrors = -1;
    if (passOn && ::lseek(state.heldErrors, 0, SEEK_SET) == 0) {
        char bytes[4096];
        ssize_t read = 0;
        while ((read = ::read(state.heldErrors, bytes, sizeof bytes)) > 0)
            (void)!::write(STDERR_FILENO, bytes, std::size_t(read));
    }
    ::close(state.heldErrors);
    state.heldErrors = -1;
}

[[noreturn]] void endWithSentence(Opening &state)
{
    releaseErrors(state, false);
    const QString display = state.environment.value(QStringLiteral("DISPLAY"));
    const QString sentence = windowSystemFailureMessage(state.arguments, state.environment, state.notInstalled,
        !display.isEmpty() && xServerListens(display));
    std::fprintf(stderr, "%s\n", qUtf8Printable(sentence));
    std::fflush(stderr);
    std::_Exit(1);
}

void pass(QtMessageHandler handler, QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (handler)
        handler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

void holdPlatformLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Opening *state = opening;
    if (!state) {
        pass(nullptr, type, context, message);
        return;
    }
    // Qt names a platform it has no plugin for in a warning or in its last word.
    static const QString notFound = QStringLiteral("Could not find the Qt platform plugin \"");
    if (const qsizetype at = message.indexOf(notFound); at >= 0) {
        const qsizetype start = at + notFound.size();
        const qsizetype end = message.indexOf(u'"', start);
        if (end > start)
            state->notInstalled.append(message.mid(start, end - start));
    }
    if (type == QtFatalMsg) {
        // The window system cannot be opened (while the application is being made, only its platform speaks: a
        // plugin missing, no KMS device for eglfs, no EGL display for minimalegl): said in the program's words, and
        // ended without the abort (nothing of the application is made yet that an ordinary exit could tear down).
        endWithSentence(*state);
    }
    // Every line said while the application is made is the platform's own (some plugins log in the default
    // category): held until the window system is open.
    state->held.push_back({type, QByteArray(context.category ? context.category : ""), message});
}

} // namespace

WindowSystemOpening::WindowSystemOpening(QStringList arguments, QProcessEnvironment environment)
{
    Q_ASSERT(!opening);
    opening = new Opening{std::move(arguments), std::move(environment), nullptr, {}, {}};
    opening->previous = qInstallMessageHandler(holdPlatformLines);
    // The libraries' own lines (libwayland's about its runtime folder) wait in memory until the window system opens.
    std::fflush(stderr);
    opening->heldErrors = ::memfd_create("tessary-window-system-lines", MFD_CLOEXEC);
    if (opening->heldErrors >= 0) {
        opening->savedErrors = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (opening->savedErrors < 0 || ::dup2(opening->heldErrors, STDERR_FILENO) < 0) {
            if (opening->savedErrors >= 0)
                ::close(opening->savedErrors);
            opening->savedErrors = -1;
            ::close(opening->heldErrors);
            opening->heldErrors = -1;
        }
    }
}

void WindowSystemOpening::requireScreen()
{
    if (QGuiApplication::primaryScreen() != nullptr)
        return;
    // As the abort it stands for: nothing of the program is made yet, and the platform's own parts are not torn down.
    fail();
}

void WindowSystemOpening::fail()
{
    endWithSentence(*opening);
}

WindowSystemOpening::~WindowSystemOpening()
{
    Opening *state = std::exchange(opening, nullptr);
    releaseErrors(*state, true);
    qInstallMessageHandler(state->previous);
    for (const HeldLine &line : state->held) {
        const QMessageLogContext context(nullptr, 0, nullptr, line.category.constData());
        pass(state->previous, line.type, context, line.message);
    }
    delete state;
}

} // namespace tessary
