/*
 * Makes the running program the desktop's handler for a callback scheme. ensureRegistered drives
 * the work: it checks the scheme and program path, accepts a scheme already in m_registered or
 * covered by the installed entry, and otherwise compares the generated entry with the one on disk.
 * The entry is rewritten when they differ, and only then are the desktop tools called through
 * m_runner. Schemes are lower-cased throughout, so "Foo" and "foo" share one file and one
 * registration.
 */
#include "Tessary/auth/CallbackSchemeRegistrar.h"

#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/Logging.h"

#include <QCoreApplication>
#include <QCoroProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

namespace tessary {

namespace {

constexpr int kCommandTimeoutMs = 10'000;

// Takes its arguments by value because the coroutine can still be suspended after the caller's
// temporaries are gone. A tool that is not found, does not start, runs too long, crashes or exits
// with a nonzero code gives false.
QCoro::Task<bool> runDesktopTool(QString program, QStringList arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        co_return false;
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    auto coroutine = qCoro(*process);
    if (!co_await coroutine.start(path, arguments))
        co_return false;
    if (!co_await coroutine.waitForFinished(kCommandTimeoutMs)) {
        // After ten seconds the tool is killed; the blocking wait, at most one second, lets it end
        // before the QProcess is destroyed.
        process->kill();
        process->waitForFinished(1000);
        co_return false;
    }
    // An exit code means nothing after a crash, so the exit status is tested first.
    co_return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

} // namespace

CallbackSchemeRegistrar::CallbackSchemeRegistrar(QString applicationsFolder, QString bundleId, QString executable,
                                                 CommandRunner runner)
    : m_applicationsFolder(std::move(applicationsFolder))
    , m_bundleId(std::move(bundleId))
    , m_executable(std::move(executable))
    , m_runner(std::move(runner))
{
}

CallbackSchemeRegistrar CallbackSchemeRegistrar::forThisProgram()
{
    return forThisProgram(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), AppInfo::current().bundleId);
}

CallbackSchemeRegistrar CallbackSchemeRegistrar::forThisProgram(const QString &dataRoot, const QString &bundleId)
{
    // applicationFilePath needs a live QCoreApplication; without one the path is empty and
    // ensureRegistered refuses every scheme.
    return CallbackSchemeRegistrar(
        dataRoot + QStringLiteral("/applications"), bundleId, QCoreApplication::applicationFilePath(), &runDesktopTool);
}

bool CallbackSchemeRegistrar::isRegistrableScheme(const QString &scheme)
{
    static const QRegularExpression form(QStringLiteral("^[a-z][a-z0-9+.-]{0,63}$"));
    static const QStringList reserved{QStringLiteral("http"),   QStringLiteral("https"), QStringLiteral("file"),
                                      QStringLiteral("ftp"),    QStringLiteral("data"),  QStringLiteral("javascript"),
                                      QStringLiteral("mailto"), QStringLiteral("about"), QStringLiteral("blob")};
    // Lower-casing comes first so that "HTTPS" meets the reserved list as "https". The pattern
    // admits neither "/" nor ";", which would break the file name or the MimeType list built from
    // the scheme.
    const QString lower = scheme.toLower();
    return form.match(lower).hasMatch() && !reserved.contains(lower);
}

QString CallbackSchemeRegistrar::execArgument(const QString &executable)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    if (plain.match(executable).hasMatch())
        return executable;
    // Inside double quotes the Exec rules escape ", `, $ and \ with a backslash; the desktop entry's own string
    // rules then double every backslash once more.
    QString quoted;
    for (const QChar character : executable) {
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
            quoted += u'\\';
        quoted += character;
    }
    // Has to follow the loop so that the escaping backslashes are doubled too: a$b becomes a\$b
    // and then a\\$b, and one literal backslash ends up as four.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    // "%" starts a field code (%u) everywhere on the line.
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

QString CallbackSchemeRegistrar::installedEntryFor(const QString &scheme) const
{
    if (m_executable.isEmpty())
        return {};
    // The prefix is two levels above the program's folder: /usr/libexec/tessary/tessary leads to
    // /usr/share/applications.
    const QDir programFolder = QFileInfo(m_executable).absoluteDir();
    const QString entry = QDir::cleanPath(programFolder.filePath(
        QStringLiteral("../../share/applications/") + m_bundleId + QStringLiteral(".desktop")));
    QFile file(entry);
    if (!QFileInfo(entry).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray wanted = "x-scheme-handler/" + scheme.toLower().toUtf8() + ';';
    // A desktop entry is a few hundred bytes; a larger file is not one of ours.
    const QByteArray text = file.read(64 * 1024);
    for (QByteArray line : text.split('\n')) {
        // The added semicolon lets a last type written without one match, while the one in the
        // wanted text keeps "foo" from matching x-scheme-handler/foobar.
        line.append(';');
        if (line.startsWith("MimeType=") && line.contains(wanted))
            return entry;
    }
    return {};
}

QString CallbackSchemeRegistrar::desktopFileName(const QString &scheme) const
{
    return m_bundleId + QStringLiteral("-signin-") + scheme.toLower() + QStringLiteral(".desktop");
}

QString CallbackSchemeRegistrar::desktopEntryText(const QString &scheme) const
{
    // The two-argument arg fills both places in one pass, so a "%2" in the program path is not
    // replaced by the scheme, and %u is left for the desktop. ensureRegistered compares this text
    // byte for byte, so a changed template or a moved program causes a rewrite.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Vemaris sign-in\n"
                          "Comment=Returns a browser sign-in to Vemaris\n"
                          "Exec=%1 %u\n"
                          "MimeType=x-scheme-handler/%2;\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n")
        .arg(execArgument(m_executable), scheme.toLower());
}

// The object must outlive the returned task, since members are used after each wait. A false
// result is not remembered, so a later call tries again.
QCoro::Task<bool> CallbackSchemeRegistrar::ensureRegistered(QString scheme)
{
    // A line break in the program's path could not be written into the entry's one Exec line.
    const bool executableFits = !m_executable.isEmpty()
        && std::none_of(m_executable.cbegin(), m_executable.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    if (!isRegistrableScheme(scheme) || !executableFits || m_applicationsFolder.isEmpty()) {
        qCWarning(lcAuth) << "The sign-in callback scheme cannot be registered:" << scheme;
        co_return false;
    }
    const QString lower = scheme.toLower();
    if (m_registered.contains(lower))
        co_return true;
    if (!installedEntryFor(lower).isEmpty()) {
        m_registered.insert(lower);
        co_return true;
    }

    const QString fileName = desktopFileName(lower);
    const QString path = QDir(m_applicationsFolder).filePath(fileName);
    const QByteArray text = desktopEntryText(lower).toUtf8();
    QFile existing(path);
    // An entry that is missing or cannot be opened counts as different.
    const bool current = existing.open(QIODevice::ReadOnly) && existing.readAll() == text;
    existing.close();
    if (!current) {
        // The desktop's own folder, not the program's: made as the desktop makes it, the entry readable by all.
        if (!QDir().mkpath(m_applicationsFolder) || keptfiles::replace(path, text, keptfiles::Access::asBefore)) {
            qCWarning(lcAuth) << "The sign-in desktop entry could not be written:" << path;
            co_return false;
        }
        if (m_runner) {
            const QStringList folder{m_applicationsFolder};
            (void)co_await m_runner(QStringLiteral("update-desktop-database"), folder);
        }
    }
    // Runs even when the entry was already current, so a default changed since the last run is set
    // again. With an empty runner the entry alone is the registration.
    if (m_runner) {
        const QStringList arguments{QStringLiteral("default"), fileName, QStringLiteral("x-scheme-handler/") + lower};
        if (!co_await m_runner(QStringLiteral("xdg-mime"), arguments))
            qCWarning(lcAuth) << "xdg-mime did not take the sign-in handler for" << lower;
    }
    // Reached after a failed xdg-mime as well, so the tool is not tried again for this scheme by
    // this object.
    m_registered.insert(lower);
    co_return true;
}

} // namespace tessary
