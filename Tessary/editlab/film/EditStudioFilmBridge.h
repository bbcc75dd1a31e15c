#pragma once

#include "Tessary/editlab/film/FilmFolders.h"
#include "Tessary/editlab/film/FilmNarration.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace tessary {
class AppModel;
struct StoryboardScene;
} // namespace tessary

namespace tessary::editlab {

// The film bridge of the running program: the Studio folder under the environment's data folder with one folder
// per film, the downloads of a film's clips and narration into it on a network of its own, the housekeeping of the
// Studio's cache, and a film's narration settings read through the workspace tool hub. The opening of a film and
// the Studio's views reach it through `of(model)`. Main thread.
class EditStudioFilmBridge final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once and returns it (the one attached before, when there is one).
    static EditStudioFilmBridge *attach(AppModel &model);
    [[nodiscard]] static EditStudioFilmBridge *of(const AppModel &model);

    // The narration feature, once one is given; none until then.
    void setNarrationAccess(std::shared_ptr<FilmNarrationAccess> access);
    [[nodiscard]] const std::shared_ptr<FilmNarrationAccess> &narrationAccess() const { return m_narrationAccess; }

    // The Studio folder (not made here) and a film's folder (made); both throw EditLabError::media.
    [[nodiscard]] QString projectsFolder() const;
    [[nodiscard]] QString filmFolder(const QString &projectID) const;
    // A scene's clip or recording into a film folder (filmbridge::download on the bridge's network).
    QCoro::Task<QString> download(QUrl address, QString folder, QString stem);

    // The housekeeping of the Studio's cache, on the model's clock: the bytes on disk, the media of film folders not
    // opened within `days`, all media. Projects and markers always stay.
    [[nodiscard]] qint64 cacheSize() const;
    void clearCache(double days) const;
    void clearMedia() const;
    // Removes whole film folders, projects included, not opened within `days`, after `confirm` agreed to the names
    // of their projects; nothing without a stale film or without agreement. Gives how many went.
    using ConfirmRemoval = std::function<QCoro::Task<bool>(QStringList projects)>;
    QCoro::Task<qsizetype> removeFilmCopies(double days, ConfirmRemoval confirm);

    // The film's narration settings: none when no scene has a narration recording, without an account scope, or
    // when the film's story-chat thread or its project settings cannot be read; the settings the project's
    // "metadata" names otherwise (the defaults without a narration feature or a usable "metadata"). Never fails.
    QCoro::Task<std::optional<FilmNarration>> loadNarration(QString storyboardID, std::vector<StoryboardScene> scenes);

private:
    explicit EditStudioFilmBridge(AppModel &model);

    QPointer<AppModel> m_model;
    QString m_dataRoot;
    QPointer<QNetworkAccessManager> m_network;
    std::shared_ptr<FilmNarrationAccess> m_narrationAccess;
};

} // namespace tessary::editlab
