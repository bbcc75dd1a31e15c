/*
 * Replaces the running process with a new one and words what a launch tells the user when another
 * copy is already there. The relaunch filters this launch's arguments, passes its process id
 * through the environment, and then either asks for quit or goes back to listening. The message
 * functions keep no state.
 */
#include "Tessary/app/ProgramRelaunch.h"

#include "Tessary/auth/CallbackHandoff.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/platform/DataFolderLock.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/TextForms.h"

namespace tessary {

QStringList relaunchArguments(const QStringList &arguments)
{
    // An empty list stays empty here, so no length check is needed.
    QStringList kept = arguments.mid(1);
    const QList<QUrl> callbacks = callbackURLArguments(kept);
    // Arguments are compared as QUrl, the form the callbacks were collected in; the rest keep
    // their order.
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                   [&callbacks](const QString &argument) { return callbacks.contains(QUrl(argument)); }),
        kept.end());
    return kept;
}

void relaunchProgram(const RelaunchServices &services, const std::function<void()> &onFailure)
{
    if (services.receiver)
        services.receiver->close();
    const QStringList arguments = relaunchArguments(QCoreApplication::arguments());
    // Set in this process's own environment for the child to inherit, so it must precede the
    // start.
    qputenv(kRestartedFromVariable, QByteArray::number(QCoreApplication::applicationPid()));
    // A missing `startDetached` counts as a failed start.
    const bool started = services.startDetached && services.startDetached(QCoreApplication::applicationFilePath(), arguments);
    qunsetenv(kRestartedFromVariable);
    if (started) {
        qCInfo(lcApp) << "A fresh instance started; this one quits.";
        if (services.requestQuit)
            services.requestQuit();
        return;
    }
    qCWarning(lcApp) << "The program could not start a fresh instance of itself.";
    // The result of listening again is dropped; `onFailure` runs either way.
    if (services.receiver)
        (void)services.receiver->listen();
    if (onFailure)
        onFailure();
}

QString dataFolderInUseMessage(const QString &folder, const QString &home)
{
    // The folder is filled in after the text lookup, so a translation must keep %1.
    return applicationText(QStringLiteral("Vemaris is already running with this folder (%1); this copy ends without "
                                          "changing anything."))
        .arg(shownPath(folder, home));
}

QString runningProgramActivatedMessage()
{
    return applicationText(QStringLiteral("Vemaris is already running; its window comes forward."));
}

QString runningProgramClosingMessage()
{
    return applicationText(QStringLiteral("Vemaris is closing; this start waits for it to end, then opens."));
}

QString runningProgramStillClosingMessage()
{
    return applicationText(QStringLiteral("Vemaris is still closing; start it again once it has ended."));
}

} // namespace tessary
