#pragma once

#include "Tessary/media/MediaCache.h"
#include "Tessary/media/MediaTexts.h"
#include "Tessary/platform/FileChooser.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QNetworkAccessManager;
class QPushButton;

namespace tessary {

// The file name offered for a title: the ten characters no file name should carry become spaces, the ends are
// trimmed, an empty result becomes "Vemaris", at most 120 characters are kept; then "." and the extension.
[[nodiscard]] QString suggestedFileName(const QString &title, const QString &fileExtension);

// A path in `folder` for `fileName` that no file takes yet: the name itself, else the name with " 2", " 3", ...
// before its extension ("Sunset 2.png"). Names in `taken` count as existing (copies made earlier in one run).
[[nodiscard]] QString availableDownloadPath(const QString &folder, const QString &fileName, const QStringList &taken = {});

// Shows a file selected in the person's file manager (the desktop's FileManager1 service on `bus`), or, without
// one, opens its folder through `openFolder`. The answer comes later; nothing waits for it.
void showInFolder(const QString &path, QDBusConnection bus, std::function<bool(const QUrl &)> openFolder);
// The same for several files at once (one request selecting them all); without the service, the folder of each is
// opened once.
void showInFolder(const QStringList &paths, QDBusConnection bus, std::function<bool(const QUrl &)> openFolder);

// Saves a remote media file where the person chooses: asks for the place, tries the media object's addresses in
// turn, streams the body into the destination's folder and puts it in place with one rename (a file already there
// is replaced only by a whole new one, and kept when that fails). One save at a time; the state is published.
class MediaDownload final : public QObject {
    Q_OBJECT

public:
    struct Settings {
        MediaCacheSettings media; // the media hosts and the interface language (no folder)
        QNetworkAccessManager *network = nullptr;   // none: the program's media network
        // Asks where to save (a save panel with the suggested name); none: nothing is saved.
        std::shared_ptr<FileChooser> chooser;
        QDBusConnection bus = QDBusConnection::sessionBus();
        std::function<bool(const QUrl &)> openFolder; // the fallback of "Show in Folder"

        // The program's settings asking `chooser` (the environment's); none: the desktop's file dialog.
        [[nodiscard]] static Settings program(std::shared_ptr<FileChooser> chooser = nullptr);
    };

    explicit MediaDownload(Settings settings = Settings::program(), QObject *parent = nullptr);

    // None while idle; the fraction from 0 to 1 while a save runs.
    [[nodiscard]] const std::optional<double> &progress() const { return m_progress; }
    [[nodiscard]] const std::optional<QString> &saved() const { return m_saved; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }

    // Does nothing while a save panel is open or a save runs, or when no place is chosen; the outcome is published.
    // The panel offers the suggested name's extension as the file's type.
    QCoro::Task<> saveWithPanel(QUrl source, QString suggestedName);
    void revealInFolder();

    // The fraction shown for bytes received of a total: 0 when the total is unknown, never outside 0…1.
    [[nodiscard]] static double fraction(qint64 received, qint64 total);

Q_SIGNALS:
    void changed();

private:
    void setProgress(std::optional<double> progress);

    Settings m_settings;
    bool m_choosing = false;
    std::optional<double> m_progress;
    std::optional<QString> m_saved;
    std::optional<QString> m_error;
};

// The download control: a button that saves `url` under `suggestedName` and shows the progress while it runs,
// "Show in Folder" after a success, and the message of a failure. Prominent: the large green form.
class DownloadFileButton final : public QWidget {
    Q_OBJECT

public:
    DownloadFileButton(QUrl url, QString suggestedName, bool prominent, QWidget *parent = nullptr,
                       MediaDownload::Settings settings = MediaDownload::Settings::program());

    [[nodiscard]] MediaDownload &download() { return *m_download; }
    [[nodiscard]] QPushButton *button() const { return m_button; }
    [[nodiscard]] QPushButton *showInFolderButton() const { return m_reveal; }
    [[nodiscard]] QLabel *errorLabel() const { return m_errorLabel; }
    // What the button reads now: "Download", or the percentage while a save runs.
    [[nodiscard]] QString buttonText() const;

    // The percentage of a fraction, rounded half away from zero.
    [[nodiscard]] static QString percentText(double fraction);

    void retranslate();

private:
    void refresh();

    QUrl m_url;
    QString m_suggestedName;
    bool m_prominent;
    MediaDownload *m_download;
    QPushButton *m_button;
    QPushButton *m_reveal;
    QLabel *m_errorLabel;
};

} // namespace tessary
