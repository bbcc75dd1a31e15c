#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace tessary {

// Makes this program the desktop's handler of a sign-in callback scheme: a per-user desktop entry
// (`<applications>/<bundle id>-signin-<scheme>.desktop`, `MimeType=x-scheme-handler/<scheme>`, `Exec=<program>
// %u`) chosen as the scheme's default with xdg-mime. The browser then starts the program with the callback
// address, and that launch hands it to the running instance (CallbackHandoff). Main thread only.
class CallbackSchemeRegistrar {
public:
    // Runs a desktop tool; true when it ran and succeeded.
    using CommandRunner = std::function<QCoro::Task<bool>(QString program, QStringList arguments)>;

    CallbackSchemeRegistrar(QString applicationsFolder, QString bundleId, QString executable, CommandRunner runner);

    // This user's applications folder (`$XDG_DATA_HOME/applications`), this program and the system's xdg-mime.
    [[nodiscard]] static CallbackSchemeRegistrar forThisProgram();
    // The same with the data folder (whose "applications" folder gets the entries) and bundle id given.
    [[nodiscard]] static CallbackSchemeRegistrar forThisProgram(const QString &dataRoot, const QString &bundleId);

    // A scheme that may name a desktop entry and an x-scheme-handler: a letter, then letters, digits, "+", "-"
    // or "."; never one of the schemes that browsers and the desktop handle themselves (http, https, file, ...).
    [[nodiscard]] static bool isRegistrableScheme(const QString &scheme);
    // The program path as one argument of a desktop entry's Exec line (quoted when it needs to be).
    [[nodiscard]] static QString execArgument(const QString &executable);

    // The desktop entry an installed program came with (`<prefix>/share/applications/<bundle id>.desktop`, the
    // program being `<prefix>/libexec/tessary/tessary`) when it handles `scheme`; empty for a program run from its
    // build tree, or when the entry does not name the scheme.
    [[nodiscard]] QString installedEntryFor(const QString &scheme) const;
    [[nodiscard]] QString desktopFileName(const QString &scheme) const;
    [[nodiscard]] QString desktopEntryText(const QString &scheme) const;

    // Writes the entry when it is missing or different and makes it the scheme's handler (once per scheme in a
    // run). An installed program whose own desktop entry handles the scheme writes nothing: the package registered it. False when the scheme is not registrable or the entry cannot be written; a failing xdg-mime is only
    // logged, since the entry's MimeType line alone serves desktops without a chosen default.
    [[nodiscard]] QCoro::Task<bool> ensureRegistered(QString scheme);

private:
    QString m_applicationsFolder;
    QString m_bundleId;
    QString m_executable;
    CommandRunner m_runner;
    QSet<QString> m_registered;
};

} // namespace tessary
