#include "Tessary/ui/WindowSystemOpening.h"

#include "Tessary/config/LocalizedText.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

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

QString windowSystemFailureMessage(const QStringList &arguments, const QProcessEnvironment &environment,
    const QStringList &notInstalled)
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
        return applicationText(QStringLiteral("Tessary cannot open its window: no X server answers on the display %1."))
            .arg(display);
    }
    if (platform.startsWith(QStringLiteral("wayland"))) {
        // The Wayland library's own default when none is named.
        QString wayland = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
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
};

Opening *opening = nullptr;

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
        const QString sentence = windowSystemFailureMessage(state->arguments, state->environment, state->notInstalled);
        std::fprintf(stderr, "%s\n", qUtf8Printable(sentence));
        std::fflush(stderr);
        std::_Exit(1);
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
}

void WindowSystemOpening::requireScreen()
{
    if (QGuiApplication::primaryScreen() != nullptr)
        return;
    std::fprintf(stderr, "%s\n", qUtf8Printable(windowSystemFailureMessage(opening->arguments, opening->environment,
                                      opening->notInstalled)));
    std::fflush(stderr);
    // As the abort it stands for: nothing of the program is made yet, and the platform's own parts are not torn down.
    std::_Exit(1);
}

WindowSystemOpening::~WindowSystemOpening()
{
    Opening *state = std::exchange(opening, nullptr);
    qInstallMessageHandler(state->previous);
    for (const HeldLine &line : state->held) {
        const QMessageLogContext context(nullptr, 0, nullptr, line.category.constData());
        pass(state->previous, line.type, context, line.message);
    }
    delete state;
}

} // namespace tessary
