#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {

class AppModel;
class FileChooser;

// What the finished film's share row does with the film's MP4 (a web address or a local file): a copy saved where
// the person chooses, the film shown in its folder, the file put on the clipboard (or dragged out) for other
// programs, and, for a vertical film, a copy named for short-video platforms saved into the downloads folder and
// shown there. The desktop has no system share menu; these take its place. Each action first makes the film a
// local file (fetched into the media cache once, then reused while it exists). One action at a time; a failure's
// message stays until the next action. Main thread only.
class FinalFilmSharing final : public QObject {
    Q_OBJECT

public:
    struct Services {
        // The save panel of "Save a copy…".
        std::shared_ptr<FileChooser> chooser;
        // The folder the vertical copy goes into.
        std::function<QString()> downloadsFolder;
        // Selects a file in the person's file manager.
        std::function<void(const QString &path)> showInFolder;
        // The film as a local file: throws MediaFileError when its media cannot be had.
        std::function<QCoro::Task<QUrl>(GeneratedAsset film)> localFile;

        // The program's: its file chooser, its downloads folder setting, the desktop's file manager, the media cache.
        [[nodiscard]] static Services program(AppModel &model);
    };

    // Which action runs.
    enum class Action { none, saveCopy, saveForReels, copy, showInFolder };

    FinalFilmSharing(QUrl url, QString title, double aspect, Services services, QObject *parent = nullptr);

    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] double aspect() const { return m_aspect; }
    [[nodiscard]] bool isVertical() const;
    [[nodiscard]] Action running() const { return m_running; }
    [[nodiscard]] bool busy() const { return m_running != Action::none; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    // The film's local file once an action has made it one (and it still exists).
    [[nodiscard]] std::optional<QUrl> localFile() const;
    // The last copy written (by "Save a copy…" or the vertical save).
    [[nodiscard]] const std::optional<QString> &savedCopy() const { return m_savedCopy; }
    // The folder the vertical copy goes into, as the person knows it (its own name).
    [[nodiscard]] QString downloadsFolderName() const;
    // The film as a piece of work (a new one at every call).
    [[nodiscard]] GeneratedAsset film() const;

    // Each does nothing while another action runs, and answers whether it did its work.
    // Asks where to save (the suggested name: the cleaned title and the film's extension) and writes the film
    // there, replacing a file only once the whole copy is written. Cancelling the panel is no failure.
    QCoro::Task<bool> saveCopy();
    // Copies the film into the downloads folder under reelsFileName() (the first free " 2", " 3"… name, never over
    // a file) and shows the copy in its folder.
    QCoro::Task<bool> saveForReels();
    // Puts the film's file on the clipboard: its link (text/uri-list) and the desktop's copied-files form.
    QCoro::Task<bool> copyToClipboard();
    QCoro::Task<bool> showInFolder();
    // The same, started on their own.
    void start(Action action);

signals:
    void changed();

private:
    // The local file, made once; throws as Services::localFile does.
    QCoro::Task<QUrl> prepareLocalFile();
    // The local file, made ready; none when that failed (the failure ends the action) or the sharing went meanwhile.
    QCoro::Task<std::optional<QUrl>> readyLocalFile();
    // Runs `action` as `act` on the film's local file, once it is there.
    QCoro::Task<bool> onLocalFile(Action action, std::function<void(const QString &path)> act);
    [[nodiscard]] bool begin(Action action);
    void end(std::optional<QString> failure);

    QUrl m_url;
    QString m_title;
    double m_aspect;
    Services m_services;
    Action m_running = Action::none;
    std::optional<QString> m_failure;
    std::optional<QUrl> m_localFile;
    std::optional<QString> m_savedCopy;
};

} // namespace tessary
