// Opening a film as a Studio project, and sending trims and narration positions back to the film.

#include "Tessary/editlab/film/EditStudioFilmBridge.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editlab/document/EditLabMediaReaders.h"
#include "Tessary/editlab/film/FilmMediaNames.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editlab/recipe/EditRecipeError.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/PerfSignposts.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>

#include <algorithm>

namespace tessary::editlab {

namespace {

Q_LOGGING_CATEGORY(lcFilmOpening, "tessary.editlab.film")

void tell(const EditStudioFilmBridge::Progress &progress, const QString &text)
{
    // Calling an empty std::function throws, so an opening without a listener must skip the call.
    if (progress)
        progress(text);
}

// The result points into the caller's vector and holds only until that vector changes. Look the
// scene up again after any wait that may reload the storyboard; null means the film no longer has
// it.
const StoryboardScene *sceneWithUid(const std::vector<StoryboardScene> &scenes, const QString &uid)
{
    const auto found = std::find_if(scenes.cbegin(), scenes.cend(), [&](const StoryboardScene &scene) {
        return scene.uid == uid;
    });
    return found == scenes.cend() ? nullptr : &*found;
}

std::vector<StoryboardCut> storyboardCuts(const QList<std::pair<double, double>> &windows)
{
    std::vector<StoryboardCut> cuts;
    cuts.reserve(size_t(windows.size()));
    for (const auto &[start, end] : windows)
        cuts.push_back(StoryboardCut{start, end});
    return cuts;
}

bool sameWindows(const QList<std::pair<double, double>> &windows, const std::vector<StoryboardCut> &cuts)
{
    // Order and exact values count: 0–2, 3–5 differs from 3–5, 0–2, and a window ending at 2.0001
    // differs from one ending at 2. Two empty lists are the same.
    if (size_t(windows.size()) != cuts.size())
        return false;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (windows.at(i).first != cuts.at(size_t(i)).start || windows.at(i).second != cuts.at(size_t(i)).end)
            return false;
    }
    return true;
}

// The length of a downloaded file, 0 when it cannot be read.
QCoro::Task<double> readLength(std::shared_ptr<EditLabMediaReaders> readers, QString path)
{
    if (!readers)
        co_return 0.0;
    auto reading = readers->readDuration(std::move(path));
    const double seconds = co_await reading;
    // The comparison also turns a negative or NaN length into 0, so callers have one value for
    // "unknown".
    co_return seconds > 0 ? seconds : 0.0;
}

} // namespace

// Selecting the storyboard, reading the narration and building all run inside `once`, so a second
// opening of the film repeats none of them. Linking stays outside, because each caller, a joined
// one too, has its own document that needs its own hooks.
QCoro::Task<std::unique_ptr<EditLabDocument>> EditStudioFilmBridge::open(StoryboardProject film, Progress progress,
                                                                         CancellationToken cancel)
{
    if (!m_model)
        throw CancellationError();
    tell(progress, EditLabTexts::localized(QStringLiteral("Reading the film…")));
    QPointer<EditStudioFilmBridge> self(this);
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine's frame.
    // They last through the waits because `once` holds the lambda as its parameter `work` until
    // the work has ended.
    auto opening = once(film.id, cancel, [self, film, progress, cancel]() -> QCoro::Task<std::unique_ptr<EditLabDocument>> {
        if (!self || !self->m_model)
            throw CancellationError();
        QPointer<StoryboardProjects> projects = StoryboardProjects::of(*self->m_model);
        if (!projects)
            throw EditLabError::media(EditLabTexts::localized(QStringLiteral("This film has no shot scenes yet.")));
        // A film that is already open with its scenes is not loaded again.
        if (projects->selectedStoryboardID() != film.id || projects->storyboardScenes().empty()) {
            auto selecting = PerfSignposts::measure("storyboard.open", projects->selectStoryboard(film));
            co_await selecting;
        }
        cancel.throwIfCancelled();
        if (!self || !self->m_model || !projects)
            throw CancellationError();
        // Checked again after the load, because another film may have been selected during the
        // wait and its scenes would otherwise be built into this film's folder. The scenes are
        // converted without narration here, just to see whether there are any.
        if (projects->selectedStoryboardID() != film.id
            || filmbridge::scenes(projects->storyboardScenes(), std::nullopt).isEmpty())
            throw EditLabError::media(EditLabTexts::localized(QStringLiteral("This film has no shot scenes yet.")));
        // A copy, since the projects' own list may be reloaded while the narration settings are
        // read.
        const std::vector<StoryboardScene> storyboardScenes = projects->storyboardScenes();
        auto loading = self->loadNarration(film.id, storyboardScenes);
        const std::optional<FilmNarration> narration = co_await loading;
        if (!self)
            throw CancellationError();
        // Calls buildOnce and not buildProject: the latter goes through `once`, would find the
        // entry of this very opening and wait for itself forever.
        auto building = self->buildOnce(film.title, film.id, self->filmFormat(film),
            filmbridge::scenes(storyboardScenes, narration), progress, cancel);
        std::unique_ptr<EditLabDocument> document = co_await building;
        co_return document;
    });
    std::unique_ptr<EditLabDocument> document = co_await opening;
    if (!self)
        throw CancellationError();
    self->linkToFilm(*document, film);
    co_return document;
}

QString EditStudioFilmBridge::filmFormat(const StoryboardProject &film) const
{
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    // The snapshot describes the selected storyboard, so it may speak for this film only while
    // this film is the selected one.
    if (!projects || projects->selectedStoryboardID() != film.id)
        return film.aspectRatio;
    return filmShape(projects->storyboardSnapshot(), film.aspectRatio);
}

QCoro::Task<std::unique_ptr<EditLabDocument>> EditStudioFilmBridge::buildProject(QString title, QString storyboardID,
    QString aspectRatio, QList<filmbridge::Scene> scenes, Progress progress, CancellationToken cancel)
{
    QPointer<EditStudioFilmBridge> self(this);
    // Takes the same entry per film as `open`, so a build and an opening of one film also join
    // each other instead of writing the same project file side by side.
    auto building = once(storyboardID, cancel,
        [self, title, storyboardID, aspectRatio, scenes, progress, cancel]() -> QCoro::Task<std::unique_ptr<EditLabDocument>> {
            if (!self)
                throw CancellationError();
            auto work = self->buildOnce(title, storyboardID, aspectRatio, scenes, progress, cancel);
            std::unique_ptr<EditLabDocument> document = co_await work;
            co_return document;
        });
    std::unique_ptr<EditLabDocument> document = co_await building;
    co_return document;
}

QCoro::Task<std::unique_ptr<EditLabDocument>> EditStudioFilmBridge::once(QString storyboardID, CancellationToken cancel,
    std::function<QCoro::Task<std::unique_ptr<EditLabDocument>>()> work)
{
    // No wait lies between this check and the insert below, so on the main thread two openings
    // cannot both take themselves for the first. For a joined opening `work` is never run, and its
    // progress texts are not told.
    if (m_openings.contains(storyboardID)) {
        // The film is being opened already: this opening takes the same project once it is built.
        auto joining = joinOpening(storyboardID, cancel);
        std::unique_ptr<EditLabDocument> document = co_await joining;
        co_return document;
    }
    Completion<Built> outcome;
    // The map's copy lets later openings find the outcome; the local one can still report the end
    // when the bridge, and the map with it, is gone.
    m_openings.insert(storyboardID, outcome);
    QPointer<EditStudioFilmBridge> self(this);
    std::unique_ptr<EditLabDocument> document;
    std::exception_ptr failure;
    // Every exception is held back for a moment, so that the entry is removed and the waiting
    // openings are told before it goes on to the caller.
    try {
        auto working = work();
        document = co_await working;
    } catch (...) {
        failure = std::current_exception();
    }
    // Removed before the outcome is reported: an opening that starts as a result of the report
    // must begin a new build, not join the finished one.
    if (self)
        self->m_openings.remove(storyboardID);
    if (failure) {
        // The openings that waited end with the same exception as this one.
        outcome.fail(failure);
        std::rethrow_exception(failure);
    }
    // The document itself belongs to the first caller alone, so the others get the values from
    // which to make their own.
    outcome.complete(Built{document->recipe(), document->recipePath(), document->cutConflicts(),
        document->narrationConflicts(), document->failure()});
    co_return document;
}

QCoro::Task<std::unique_ptr<EditLabDocument>> EditStudioFilmBridge::joinOpening(QString storyboardID,
                                                                                CancellationToken cancel)
{
    // Held as a copy, because `once` removes the map's entry before it reports the outcome.
    const Completion<Built> running = m_openings.value(storyboardID);
    QPointer<EditStudioFilmBridge> self(this);
    // The wait listens to the joining opening's own token; the running build has the token of the
    // opening that started it.
    const Built built = co_await running.wait(cancel);
    if (!self || !self->m_model)
        throw CancellationError();
    // Made from the values of the build, without reading the project file again or saving it:
    // buildOnce has saved it already.
    auto document = std::make_unique<EditLabDocument>(built.recipe, built.projectFile,
                                                      EditLabEnvironment::forModel(*self->m_model));
    document->setFilmConflicts(built.cutConflicts, built.narrationConflicts);
    document->openedFromFile();
    if (built.failure)
        document->setFailure(built.failure);
    co_return document;
}

QCoro::Task<QString> EditStudioFilmBridge::fetch(QNetworkAccessManager *network, QUrl address, QString folder,
                                                 QString stem, CancellationToken cancel)
{
    cancel.throwIfCancelled();
    // A cancelled opening ends the transfers of its own network: what was fetched of them is dropped.
    const QPointer<QNetworkAccessManager> guarded(network);
    // Kept in a local so that the registration lasts through the whole transfer. The callback
    // holds the network weakly, as the bridge may take it down first.
    const CancellationRegistration stopping = cancel.onCancel([guarded] {
        if (!guarded)
            return;
        // Qt makes a manager the parent of its replies, so this ends every transfer of that
        // network. Pass a network that serves this opening alone, never the shared one. In
        // buildOnce an aborted transfer arrives as an EditLabError and is turned into a
        // cancellation there.
        for (QNetworkReply *reply : guarded->findChildren<QNetworkReply *>())
            reply->abort();
    });
    auto fetching = filmbridge::download(network, std::move(address), std::move(folder), std::move(stem));
    QString path = co_await fetching;
    co_return path;
}

// Works in memory for as long as it can: it reads the earlier project, downloads, measures and
// merges, and touches the project file only at the end. Any throw before that leaves the file as
// it was. Callers go through `once`, since two builds of one film would share a folder and a
// project file.
QCoro::Task<std::unique_ptr<EditLabDocument>> EditStudioFilmBridge::buildOnce(QString title, QString storyboardID,
    QString aspectRatio, QList<filmbridge::Scene> scenes, Progress progress, CancellationToken cancel)
{
    if (!m_model)
        throw CancellationError();
    QPointer<EditStudioFilmBridge> self(this);
    // Makes the folder as well, which the marker, the downloads and the project file below rely
    // on.
    const QString folder = filmFolder(storyboardID);
    const QDateTime now = m_model->now();
    // The film counts as opened now (on the model's clock, which the housekeeping reads too), whatever happens next.
    {
        QFile marker(QDir(folder).filePath(QStringLiteral(".opened")));
        if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // The time is set by hand because the model's clock need not be the system's. It is
            // done before the downloads, so housekeeping during a long opening already sees the
            // film as just opened. A marker that cannot be written does not stop the build.
            marker.setFileTime(now, QFileDevice::FileModificationTime);
            marker.close();
        }
    }
    const QString projectFile = QDir(folder).filePath(storyboardID + QStringLiteral(".editlab.json"));
    const EditLabEnvironment environment = EditLabEnvironment::forModel(*m_model);

    EditRecipe recipe = filmbridge::newProject();
    bool unreadable = false;
    // Without an earlier file the new project stands in for it, and the merges below run the same
    // way as for a later opening.
    if (QFileInfo(projectFile).isFile()) {
        try {
            recipe = EditRecipe::readProjectFile(projectFile);
        } catch (const EditRecipeError &error) {
            qCWarning(lcFilmOpening) << "the film's earlier project cannot be read:" << error.what();
            unreadable = true;
        }
    }
    // The earlier state is set aside before the recipe is changed, because the merges compare it
    // with the film. For an unreadable project it is all empty, as on a first opening.
    const QList<EditRecipe::Segment> oldSegments = unreadable ? QList<EditRecipe::Segment>() : recipe.segments;
    const QMap<QString, filmbridge::Windows> oldSynced = unreadable ? QMap<QString, filmbridge::Windows>()
                                                                    : recipe.syncedCuts.value_or(QMap<QString, filmbridge::Windows>());
    const QList<EditRecipe::AudioCue> oldAudio = unreadable ? QList<EditRecipe::AudioCue>()
                                                            : recipe.audio.value_or(QList<EditRecipe::AudioCue>());
    const QMap<QString, EditRecipe::SyncedVoice> oldVoices
        = unreadable ? QMap<QString, EditRecipe::SyncedVoice>()
                     : recipe.syncedNarration.value_or(QMap<QString, EditRecipe::SyncedVoice>());
    if (unreadable)
        recipe = filmbridge::newProject();
    filmbridge::followFilm(recipe, storyboardID, title, aspectRatio);

    // The downloads run on a network of this opening's own, so that cancelling it ends only its transfers.
    QNetworkAccessManager *network = m_model->environment().makeNetworkAccess
        ? m_model->environment().makeNetworkAccess(this)
        : new QNetworkAccessManager(this);
    // Let go when the build ends; the bridge takes it down with itself should it go first.
    const QPointer<QNetworkAccessManager> guardedNetwork(network);
    // A shared_ptr runs its deleter even for a null pointer, which a unique_ptr would not, so this
    // serves as a guard for every way out, throws included. The network is deleted later and not
    // at once, since the build may be ending within a signal of one of its replies.
    const std::shared_ptr<void> dropNetwork(nullptr, [guardedNetwork](void *) {
        if (guardedNetwork)
            guardedNetwork->deleteLater();
    });

    QList<filmbridge::SceneCuts> clips;
    QList<filmbridge::SceneVoice> voices;
    const qint64 total = scenes.size();
    for (qint64 k = 0; k < total; ++k) {
        const filmbridge::Scene &scene = scenes.at(k);
        cancel.throwIfCancelled();
        tell(progress, EditLabTexts::format(QStringLiteral("Downloading %lld of %lld"), {k + 1, total}));
        // Progress counts entries, messages name the scene's place in the film. With scenes at
        // positions 0, 2 and 5 the last one reads "Downloading 3 of 3", but its failure speaks of
        // scene 6.
        const qint64 number = scene.position + 1;
        const std::optional<QString> clipStem
            = filmbridge::mediaStem(filmbridge::SceneMedia::clip, scene.position, scene.uid);
        QString clip;
        try {
            // Thrown inside the try, so it gets the "Scene … could not be downloaded" wording too.
            // The same check for a narration recording stands outside its try and goes out as it
            // is.
            if (!clipStem)
                throw EditLabError::media(EditLabTexts::format(
                    QStringLiteral("The name “%@” cannot be used in a film folder."), {scene.uid}));
            auto fetching = fetch(network, scene.videoURL, folder, *clipStem, cancel);
            clip = co_await fetching;
        } catch (const EditLabError &error) {
            if (cancel.isCancelled())
                throw CancellationError();
            throw EditLabError::media(EditLabTexts::format(QStringLiteral("Scene %lld could not be downloaded: %@"),
                                                           {number, error.message()}));
        }
        // `network` is a plain pointer to a child of the bridge: once the bridge is gone it must
        // not be used for the next transfer.
        if (!self)
            throw CancellationError();
        auto measuring = readLength(environment.mediaReaders, clip);
        const double length = co_await measuring;
        if (!self)
            throw CancellationError();

        filmbridge::SceneCuts cuts;
        cuts.uid = scene.uid;
        // Only the file name is kept, so the clips are found relative to the film folder.
        cuts.file = QFileInfo(clip).fileName();
        // Each window becomes a list of two numbers, the form in which synced cuts are stored: a
        // cut from 1.5 to 4 becomes [1.5, 4].
        for (const auto &[start, end] : scene.cuts)
            cuts.server.append(QList<double>{start, end});
        cuts.length = length;
        // Captures the scene by value, because the callback is kept in `clips` beyond this pass of
        // the loop, where `scene` is only a reference.
        cuts.audio = [scene](EditRecipe::Segment &segment) { filmbridge::mixAudio(scene, segment); };
        clips.append(std::move(cuts));

        if (scene.narrationURL) {
            const std::optional<QString> voiceStem
                = filmbridge::mediaStem(filmbridge::SceneMedia::narration, scene.position, scene.uid);
            if (!voiceStem)
                throw EditLabError::media(EditLabTexts::format(
                    QStringLiteral("The name “%@” cannot be used in a film folder."), {scene.uid}));
            QString recording;
            try {
                auto fetching = fetch(network, *scene.narrationURL, folder, *voiceStem, cancel);
                recording = co_await fetching;
            } catch (const EditLabError &) {
                // A transfer ended by the cancellation is the cancellation, not a failed download.
                if (cancel.isCancelled())
                    throw CancellationError();
                // Other failures go on unchanged, without a scene number, unlike those of the
                // clip.
                throw;
            }
            if (!self)
                throw CancellationError();
            filmbridge::SceneVoice voice;
            voice.uid = scene.uid;
            // The fully encoded form gives the address one plain spelling, so that text kept from
            // one opening can be compared with the next.
            voice.url = scene.narrationURL->toString(QUrl::FullyEncoded);
            voice.offset = scene.narrationOffset;
            voice.cue = filmbridge::narrationCue(scene, QFileInfo(recording).fileName());
            voices.append(std::move(voice));
        }
    }

    // Three states go in: the project's clips, the film's cuts at the last sync and the film's
    // cuts now. With 1–5 in the project and 0–5 in both others, it shows that the person trimmed
    // the scene and the film did not change.
    const filmbridge::CutMerge cutMerge = filmbridge::mergeCuts(oldSegments, oldSynced, clips);
    recipe.segments = cutMerge.segments;
    // The synced cuts are stored with the project, as the base the next opening compares with.
    recipe.syncedCuts = cutMerge.synced;
    tell(progress, EditLabTexts::localized(QStringLiteral("Placing the narration")));

    // The length of every source of the old and the new clips, each measured once; pictures are never opened.
    QHash<QString, double> durations;
    QStringList sources;
    // The old clips count as well, because the old scene starts are computed from them and they
    // may name files the new ones no longer use.
    for (const QList<EditRecipe::Segment> *list : {&oldSegments, &cutMerge.segments}) {
        for (const EditRecipe::Segment &segment : *list) {
            if (!sources.contains(segment.file) && !filmbridge::isPictureFile(segment.file))
                sources.append(segment.file);
        }
    }
    for (const QString &source : sources) {
        auto measuring = readLength(environment.mediaReaders, QDir(folder).filePath(source));
        const double seconds = co_await measuring;
        if (!self)
            throw CancellationError();
        durations.insert(source, seconds);
    }
    // Where each scene began before the merge and where it begins now, so that audio can be placed
    // anew. If the first scene shrinks from 5 to 3 seconds and nothing else plays in, the second
    // begins at 3 instead of 5. This needs the merged clips, so the cuts are merged first.
    const QMap<QString, double> before = filmbridge::sceneStarts(oldSegments, durations);
    const QMap<QString, double> after = filmbridge::sceneStarts(cutMerge.segments, durations);
    const filmbridge::NarrationMerge narrationMerge
        = filmbridge::mergeNarration(oldAudio, before, after, oldVoices, voices);
    recipe.audio = narrationMerge.audio;
    recipe.syncedNarration = narrationMerge.synced;

    // An earlier project that cannot be read keeps the person's edits: it goes aside before anything saves over
    // it, and the document says where it went.
    std::optional<QString> keptAs;
    if (unreadable) {
        QString target = QDir(folder).filePath(filmbridge::unreadableProjectName(storyboardID, now));
        // Looks for a free name, so that no project put aside earlier is overwritten. `chopped(5)`
        // takes off ".json": if name.json exists, name-2.json is tried, then name-3.json. Each try
        // starts from the plain name, so the numbers do not pile up.
        for (int attempt = 2; QFileInfo::exists(target); ++attempt) {
            target = QDir(folder).filePath(filmbridge::unreadableProjectName(storyboardID, now).chopped(5)
                                           + u'-' + QString::number(attempt) + QStringLiteral(".json"));
        }
        // Must come before the save below, which writes to the same path. If the rename fails, the
        // throw keeps the unreadable file from being written over.
        if (!QFile::rename(projectFile, target))
            throw EditLabError::media(EditLabTexts::localized(
                QStringLiteral("The earlier project could not be read or moved aside; nothing was changed.")));
        keptAs = QFileInfo(target).fileName();
    }

    auto document = std::make_unique<EditLabDocument>(recipe, projectFile, environment);
    document->setFilmConflicts(cutMerge.conflicts, narrationMerge.conflicts);
    // Saved at once, so that the merged state and its sync base are on disk before anyone edits,
    // and a joined opening can rely on the file.
    document->save();
    document->openedFromFile();
    // A failure the document already has is kept; the notice about the old project does not
    // replace it.
    if (keptAs && !document->failure()) {
        document->setFailure(EditLabTexts::format(
            QStringLiteral("The earlier project could not be read; it was kept as %@."), {*keptAs}));
    }
    co_return document;
}

void EditStudioFilmBridge::linkToFilm(EditLabDocument &document, const StoryboardProject &film)
{
    document.setFilmTitle(film.title);
    QPointer<EditStudioFilmBridge> self(this);
    QPointer<EditLabDocument> weak(&document);
    // The captures live in the hook, and the hook belongs to the document. If the document goes
    // during the wait they may go with it, so only the local result is read afterwards.
    document.setSendCuts([self, weak](QList<EditStudioFilm::SceneCuts> cuts) -> QCoro::Task<qint64> {
        if (!self)
            co_return 0;
        auto sending = self->sendCuts(std::move(cuts), weak);
        const qint64 saved = co_await sending;
        co_return saved;
    });
    if (m_narrationAccess) {
        document.setSendNarration(
            [self, weak, film](QList<EditStudioFilm::NarrationMove> moves) -> QCoro::Task<qint64> {
                if (!self)
                    co_return 0;
                auto sending = self->sendNarration(std::move(moves), film, weak);
                const qint64 moved = co_await sending;
                co_return moved;
            });
    } else {
        // Clears a hook that an earlier link may have left.
        document.setSendNarration({});
    }
}

QCoro::Task<qint64> EditStudioFilmBridge::sendCuts(QList<EditStudioFilm::SceneCuts> cuts,
                                                   QPointer<EditLabDocument> document)
{
    if (!m_model)
        co_return 0;
    QPointer<StoryboardProjects> projects = StoryboardProjects::of(*m_model);
    QPointer<StoryboardEditing> editing = StoryboardEditing::of(*m_model);
    if (!projects || !editing)
        co_return 0;
    // A scene whose windows are the film's present cuts is in step already: nothing is sent for it.
    QSet<QString> changed;
    // Two passes, so that the total is known before the first progress text. Of four entries, say
    // one is gone from the film, one is unchanged and two differ: the total is 2 and `inStep` 1.
    // With both saved the result is 3, with one refused it is 2.
    qint64 inStep = 0;
    for (const EditStudioFilm::SceneCuts &entry : cuts) {
        const StoryboardScene *scene = sceneWithUid(projects->storyboardScenes(), entry.scene);
        if (!scene)
            continue;
        if (sameWindows(entry.cuts, scene->cuts))
            ++inStep;
        else
            changed.insert(entry.scene);
    }
    const qint64 total = changed.size();
    qint64 index = 0;
    qint64 saved = 0;
    for (const EditStudioFilm::SceneCuts &entry : cuts) {
        // The storyboard reloads after every save: the scene is looked up again each time.
        if (!projects || !editing)
            break;
        if (!changed.contains(entry.scene))
            continue;
        const StoryboardScene *scene = sceneWithUid(projects->storyboardScenes(), entry.scene);
        // The scene may have vanished through a reload since the first pass; it then counts
        // neither as sent nor as saved.
        if (!scene)
            continue;
        ++index;
        if (document)
            document->syncProgressText(index, total, false);
        auto saving = editing->saveSceneCuts(*scene, storyboardCuts(entry.cuts));
        // Stays false when the save throws, so one failed scene is left out of the count and the
        // next is still tried.
        bool ok = false;
        try {
            ok = co_await saving;
        } catch (const std::exception &error) {
            qCInfo(lcFilmOpening) << "a scene's trim was not saved:" << error.what();
        }
        if (ok)
            ++saved;
    }
    co_return inStep + saved;
}

QCoro::Task<qint64> EditStudioFilmBridge::sendNarration(QList<EditStudioFilm::NarrationMove> moves,
                                                        StoryboardProject film, QPointer<EditLabDocument> document)
{
    // An own share of the feature, so it stays alive through the waits even if setNarrationAccess
    // replaces it meanwhile.
    const std::shared_ptr<FilmNarrationAccess> access = m_narrationAccess;
    if (!m_model || !access)
        co_return 0;
    QPointer<StoryboardProjects> projects = StoryboardProjects::of(*m_model);
    if (!projects)
        co_return 0;
    try {
        auto reloading = access->reload(film.id);
        co_await reloading;
    } catch (const std::exception &error) {
        // Only noted in the log: the moves are tried all the same.
        qCInfo(lcFilmOpening) << "the film's narration could not be read:" << error.what();
    }
    const qint64 total = moves.size();
    qint64 moved = 0;
    for (qint64 i = 0; i < total; ++i) {
        const EditStudioFilm::NarrationMove &move = moves.at(i);
        if (document)
            document->syncProgressText(i + 1, total, true);
        if (!projects)
            break;
        // Looked up afresh for every move, because the refresh at the end of each pass may replace
        // the scenes and change their positions.
        const StoryboardScene *scene = sceneWithUid(projects->storyboardScenes(), move.scene);
        if (!scene)
            continue;
        // The index is the scene's present position, counted from 0: the scene that messages call
        // 3 is sent as 2.
        JSONValue::Object arguments{{QStringLiteral("action"), JSONValue(QStringLiteral("offset"))},
            {QStringLiteral("scene_index"), JSONValue(double(scene->position))},
            {QStringLiteral("offset"), JSONValue(move.offset)}};
        const QString busyKey = QStringLiteral("offset.") + scene->uid;
        // None means the move succeeded. An exception is turned into a text, so that a refusal and
        // a throw are treated alike below.
        std::optional<QString> failure;
        try {
            auto running = access->runAction(film.id, std::move(arguments), busyKey);
            failure = co_await running;
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        // Refreshed after a failed move too, so that the next pass works on the film as it is now.
        // A failed refresh does not take back a move that succeeded.
        if (projects) {
            try {
                auto refreshing = projects->refreshStoryboards();
                co_await refreshing;
            } catch (const std::exception &error) {
                qCInfo(lcFilmOpening) << "the storyboards could not be refreshed:" << error.what();
            }
        }
        if (!failure)
            ++moved;
        else
            qCInfo(lcFilmOpening) << "a scene's narration was not moved";
    }
    co_return moved;
}

} // namespace tessary::editlab
