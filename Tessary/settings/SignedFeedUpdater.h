#pragma once

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/settings/UpdateFeed.h"
#include "Tessary/ui/AppUpdater.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tessary {

// The program's software updates, read from a feed the build names and checked against the public key it was
// built with. A check reads the feed (https, same-origin redirects only, at most 1 MB) and offers the newest
// version whose build is greater than the program's; "Download" fetches its package into a private folder, checks
// its announced size and its Ed25519 signature over the whole file, and moves it into the downloads folder
// without execute bits. Nothing downloaded is ever run, opened or unpacked: installing is the package manager's.
// Checks happen only when the person asks. Main thread.
class SignedFeedUpdater final : public AppUpdater {
    Q_OBJECT

public:
    enum class Phase { idle, checking, upToDate, available, downloading, verified, failed };

    struct Services {
        UpdaterBuildValues values;
        // The program's build number and version.
        QString currentBuild;
        QString currentVersion;
        // Makes the network access the updater uses.
        std::function<QNetworkAccessManager *(QObject *parent)> makeNetworkAccess;
        // Moves the feed's address to the site domain in use (other addresses stay); none: unchanged.
        std::function<QUrl(const QUrl &)> rewriteFeed;
        // Where a package lies while it is fetched and checked (made owner-only).
        QString workFolder;
        // Where a verified package goes.
        QString downloadsFolder;
        // Shows a file in the file manager.
        std::function<void(const QString &path)> showInFolder;
        // Brings the update window forward; called when a check starts.
        std::function<void()> present;
    };

    // None unless the build values are valid (a public key of 32 bytes, an https feed with a host).
    [[nodiscard]] static std::unique_ptr<SignedFeedUpdater> create(Services services, QObject *parent = nullptr);
    ~SignedFeedUpdater() override;

    [[nodiscard]] bool canCheck() const override;
    // Shows the update window and reads the feed; nothing while a check or a download runs.
    void checkForUpdates() override;

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] const QString &currentVersion() const { return m_services.currentVersion; }
    // The version offered (available, downloading, verified).
    [[nodiscard]] const std::optional<AppcastItem> &offered() const { return m_offered; }
    // The failure's text (failed).
    [[nodiscard]] const QString &errorText() const { return m_error; }
    // The share of the package received, 0 to 1 (downloading).
    [[nodiscard]] double progress() const { return m_progress; }
    // Where the verified package lies (verified).
    [[nodiscard]] const QString &savedPath() const { return m_savedPath; }
    // The feed address a check reads, after the site-domain move.
    [[nodiscard]] QUrl feedURL() const;

    // Downloads and checks the offered version; nothing unless one is offered.
    void download();
    // Shows the verified package in the file manager.
    void showPackage() const;
    // Back to idle, cancelling what runs (the window closed).
    void dismiss();

    // The check and the download, awaited (tests; the menu and the window start them without waiting).
    QCoro::Task<> check();
    QCoro::Task<> fetchPackage();

signals:
    void changed();

private:
    SignedFeedUpdater(Services services, QByteArray publicKey, QUrl feed, QObject *parent);

    void setPhase(Phase phase);
    void fail(const QString &text);

    Services m_services;
    QByteArray m_publicKey;
    QUrl m_feed;
    QNetworkAccessManager *m_network = nullptr;
    Phase m_phase = Phase::idle;
    std::optional<AppcastItem> m_offered;
    QString m_error;
    double m_progress = 0;
    QString m_savedPath;
    CancellationSource m_cancellation;
};

} // namespace tessary
