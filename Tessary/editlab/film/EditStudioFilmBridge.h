#pragma once

#include "Tessary/editlab/film/FilmFolders.h"
#include "Tessary/editlab/film/FilmNarration.h"
#include "Tessary/editlab/film/FilmRecipe.h"
#include "Tessary/editlab/recipe/EditStudioFilm.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/data/StoryboardProject.h"

#include <QCoroTask>
#include <QHash>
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

class EditLabDocument;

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

    // ---- Opening a film as a Studio project ----
    // Hears the progress texts of an opening, on the main thread.
    using Progress = std::function<void(const QString &)>;

    // Opens the film as a Studio project: the film becomes the model's open storyboard (when it is not with its
    // scenes already), its narration settings are read, the project is built (buildProject) and handed back with
    // the film's title and the hooks that send trims and narration back to the film. Throws CancellationError once
    // `cancel` is cancelled (before a scene, or while a download runs), EditLabError::media ("This film has no shot
    // scenes yet.", a scene that could not be downloaded, a folder that cannot be made), or the failure of the
    // storyboard load unchanged. While an opening of a film runs, another one of the same film waits for it and
    // gets its own document of the same project: the film is downloaded once.
    QCoro::Task<std::unique_ptr<EditLabDocument>> open(StoryboardProject film, Progress progress,
                                                       CancellationToken cancel = {});
    // Builds the film's project in its film folder from its bridge scenes, one scene after the other (clip, then
    // narration): downloads what is missing, merges with the project an earlier opening left (the person's edits
    // win), saves it and gives its document, without the film's hooks. An earlier project file that cannot be read
    // is moved aside first and the document's `failure` says where it went. Throws as `open`; a failed or
    // cancelled build leaves the earlier project file as it was and keeps what was downloaded.
    QCoro::Task<std::unique_ptr<EditLabDocument>> buildProject(QString title, QString storyboardID,
                                                               QString aspectRatio, QList<filmbridge::Scene> scenes,
                                                               Progress progress, CancellationToken cancel = {});
    // The film's own format for its project: its status's while it is the open film, else the film list's (a
    // conversation's entry may name none).
    [[nodiscard]] QString filmFormat(const StoryboardProject &film) const;
    // Links a document to its film: the title and the hooks that send trims (and, with a narration feature,
    // narration positions) back. Each hook holds the document weakly.
    void linkToFilm(EditLabDocument &document, const StoryboardProject &film);
    // Whether an opening of the film runs now (its row is not offered meanwhile).
    [[nodiscard]] bool isOpening(const QString &storyboardID) const { return m_openings.contains(storyboardID); }

    // ---- Sending back to the film ----
    // Saves the trims of the scenes whose windows differ from the film's present cuts, in list order, one after
    // the other, each through the storyboard editing (which reports and reloads); scenes the film no longer has and
    // unchanged ones are skipped. The document hears "Saving trims: scene k of n…" for the changed scenes. Gives
    // how many scenes are in step with the film afterwards (the unchanged ones and those saved), as the document
    // counts them against the scenes it sent; never throws.
    QCoro::Task<qint64> sendCuts(QList<EditStudioFilm::SceneCuts> cuts, QPointer<EditLabDocument> document);
    // Moves each scene's narration to its offset through the narration feature's "offset" action (busy key
    // "offset.<uid>"), reloading the storyboards after each. The document hears "Moving narration: scene i of n…"
    // for every entry. Gives how many moved; 0 without a narration feature. Never throws.
    QCoro::Task<qint64> sendNarration(QList<EditStudioFilm::NarrationMove> moves, StoryboardProject film,
                                      QPointer<EditLabDocument> document);

private:
    explicit EditStudioFilmBridge(AppModel &model);

    // What a finished build gives the openings that waited for it.
    struct Built {
        EditRecipe recipe;
        QString projectFile;
        QMap<QString, QList<QList<double>>> cutConflicts;
        QMap<QString, double> narrationConflicts;
        std::optional<QString> failure;
    };
    QCoro::Task<std::unique_ptr<EditLabDocument>> buildOnce(QString title, QString storyboardID, QString aspectRatio,
                                                            QList<filmbridge::Scene> scenes, Progress progress,
                                                            CancellationToken cancel);
    // Runs `work` as the one opening of the film, or joins the one that runs.
    QCoro::Task<std::unique_ptr<EditLabDocument>> once(QString storyboardID, CancellationToken cancel,
        std::function<QCoro::Task<std::unique_ptr<EditLabDocument>>()> work);
    QCoro::Task<std::unique_ptr<EditLabDocument>> joinOpening(QString storyboardID, CancellationToken cancel);
    QCoro::Task<QString> fetch(QNetworkAccessManager *network, QUrl address, QString folder, QString stem,
                               CancellationToken cancel);
    QHash<QString, Completion<Built>> m_openings;

    QPointer<AppModel> m_model;
    QString m_dataRoot;
    QPointer<QNetworkAccessManager> m_network;
    std::shared_ptr<FilmNarrationAccess> m_narrationAccess;
};

} // namespace tessary::editlab
