// The document's state, opening, saving and the debounced save and rebuild.

#include "Tessary/editlab/document/EditLabDocument.h"

#include "Tessary/editlab/preview/EditLabPreview.h"
#include "Tessary/editlab/document/EditStudioLive.h"
#include "Tessary/editlab/folders/FolderAccess.h"
#include "Tessary/editlab/recipe/EditLabMediaPaths.h"
#include "Tessary/editlab/recipe/EditRecipeError.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace tessary::editlab {

EditLabDocument::EditLabDocument(EditRecipe recipe, QString recipePath, EditLabEnvironment environment,
                                 QObject *parent)
    : QObject(parent),
      m_environment(std::move(environment)),
      m_recipe(std::move(recipe)),
      m_recipePath(std::move(recipePath)),
      m_canvasLive(new EditStudioCanvasLive(this)),
      m_trimLive(new EditStudioTrimLive(this))
{
    adoptKeptLengths(m_recipe);
    m_preview = m_environment.makePreview ? m_environment.makePreview() : std::make_unique<InertEditLabPreview>();
    connectPreview();
    // Quitting does not destroy every object before the process ends: the pending save is written while the
    // event loop still runs.
    if (auto *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &EditLabDocument::flushPendingSave);
    scheduleRebuild(true);
}

EditLabDocument::~EditLabDocument()
{
    flushPendingSave();
    m_rebuildTask.cancel();
    m_captionsCancel.cancel();
    // The preview's signals reach this object; it goes before the members they touch.
    m_preview.reset();
}

std::unique_ptr<EditLabDocument> EditLabDocument::open(const QString &path, EditLabEnvironment environment,
                                                       QObject *parent)
{
    if (environment.folders)
        restoreFolderBookmarks(*environment.folders);
    EditRecipe recipe = EditRecipe::readProjectFile(path);
    const QString filePath = QFileInfo(path).absoluteFilePath();
    const QString folder = QFileInfo(filePath).absolutePath();
    if (environment.folders) {
        QStringList locations;
        for (const EditRecipe::Segment &segment : recipe.segments)
            locations.append(resolveRecipePath(segment.file, folder, environment.homeFolder));
        if (recipe.audio) {
            for (const EditRecipe::AudioCue &cue : *recipe.audio)
                locations.append(resolveRecipePath(cue.file, folder, environment.homeFolder));
        }
        if (recipe.music)
            locations.append(resolveRecipePath(recipe.music->file, folder, environment.homeFolder));
        locations.append(folder);
        // The project opens even when some of its media cannot be read: the preview reports what is missing.
        (void)requestFolderAccess(*environment.folders, locations,
            QStringLiteral("Studio needs this folder to read the project's clips and save the film next to it."));
    }
    auto document = std::make_unique<EditLabDocument>(std::move(recipe), filePath, std::move(environment), parent);
    document->openedFromFile();
    return document;
}

void EditLabDocument::adoptKeptLengths(EditRecipe &recipe)
{
    // The files' lengths a stored recipe kept are the document's facts from here on (a length measured here stays);
    // the file is written with the ones known when it is saved.
    if (!recipe.mediaLengths)
        return;
    for (auto length = recipe.mediaLengths->cbegin(); length != recipe.mediaLengths->cend(); ++length) {
        if (length.value() > 0 && !m_fileLengths.contains(length.key()))
            m_fileLengths.insert(length.key(), length.value());
    }
    recipe.mediaLengths.reset();
}

void EditLabDocument::readEveryMediaFile()
{
    if (!m_environment.mediaReaders)
        return;
    for (const QString &path : mediaFiles())
        readMedia(path);
}

void EditLabDocument::openedFromFile()
{
    // Every file of the project is read as it opens, as the Import reads the files it takes: its tiles and main track
    // wait on no preview, which a project of media alone never builds and a long film builds late.
    readEveryMediaFile();
    if (m_recipePath.isEmpty() || m_environment.recoveryFolder.isEmpty())
        return;
    // Room is kept so that the edits of a later end can be kept even once the disk is full.
    keepRecoveryRoom(m_environment.recoveryFolder, recoveryRoomFor(QFileInfo(m_recipePath).size()));
    setRecoveredEdits(readRecoveredEdits(m_environment.recoveryFolder, m_recipePath));
}

void EditLabDocument::setRecoveredEdits(std::optional<RecoveredEdits> edits)
{
    if (edits == m_recovered)
        return;
    m_recovered = std::move(edits);
    emit recoveredEditsChanged();
}

void EditLabDocument::takeRecoveredEdits()
{
    if (!m_recovered)
        return;
    m_recoveryTaken = m_recovered->project;
    EditRecipe recovered = std::exchange(m_recovered, std::nullopt)->recipe;
    adoptKeptLengths(recovered);
    emit recoveredEditsChanged();
    edit([&recovered](EditRecipe &recipe) { recipe = std::move(recovered); });
    readEveryMediaFile();
    // Written at once: the copy goes as soon as the project's own file holds the edits.
    m_saveTask.cancel();
    save();
}

void EditLabDocument::letRecoveredEditsGo()
{
    if (!m_recovered)
        return;
    removeRecoveredEdits(m_environment.recoveryFolder, m_recovered->project);
    m_recovered.reset();
    emit recoveredEditsChanged();
}

void EditLabDocument::setRecipePath(const QString &path)
{
    if (path == m_recipePath)
        return;
    // What was waiting for the old file belongs there.
    flushPendingSave();
    const QString oldBase = baseFolder();
    m_recipePath = path;
    // The paths stored for the old folder (the home folder while there was no file) are made to name the same files
    // from the project's new folder.
    if (!path.isEmpty() && baseFolder() != oldBase)
        rebaseMediaPaths(oldBase);
    emit fileChanged();
}

QString EditLabDocument::baseFolder() const
{
    if (m_recipePath.isEmpty())
        return m_environment.homeFolder;
    return QFileInfo(m_recipePath).absolutePath();
}

QString EditLabDocument::projectName() const
{
    if (m_recipePath.isEmpty())
        return QStringLiteral("Untitled");
    const QString name = QFileInfo(m_recipePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

void EditLabDocument::save()
{
    if (m_recipePath.isEmpty())
        return;
    m_savePending = false;
    try {
        withMediaLengths(m_recipe).writeProjectFile(m_recipePath);
    } catch (const EditRecipeError &error) {
        // The old file stays whole; the edits stay pending and the save is tried again until the disk takes it.
        const QString message = error.message();
        const bool changed = m_saveFailure != message;
        m_saveFailure = message;
        scheduleSave(kSaveRetryDelay);
        if (m_failure != message)
            setFailure(message);
        else if (changed)
            emit failureChanged();
        return;
    }
    if (const std::optional<QString> taken = std::exchange(m_recoveryTaken, std::nullopt))
        removeRecoveredEdits(m_environment.recoveryFolder, *taken);
    if (m_saveFailure) {
        const std::optional<QString> was = std::exchange(m_saveFailure, std::nullopt);
        if (m_failure == was)
            setFailure(std::nullopt);
        else
            emit failureChanged();
    }
}

void EditLabDocument::scheduleSave(std::chrono::milliseconds delay)
{
    if (m_recipePath.isEmpty())
        return;
    m_savePending = true;
    std::shared_ptr<Sleeper> sleeper = m_environment.sleeper;
    QPointer<EditLabDocument> self(this);
    m_saveTask.start([sleeper, self, delay](CancellationToken token) -> QCoro::Task<> {
        co_await sleeper->sleepFor(delay, token);
        if (!self || token.isCancelled())
            co_return;
        self->save();
    });
}

void EditLabDocument::scheduleRebuild(bool immediately)
{
    std::shared_ptr<Sleeper> sleeper = m_environment.sleeper;
    QPointer<EditLabDocument> self(this);
    m_rebuildTask.start([sleeper, self, immediately](CancellationToken token) -> QCoro::Task<> {
        if (!immediately)
            co_await sleeper->sleepFor(kRebuildDelay, token);
        if (!self || token.isCancelled())
            co_return;
        self->rebuildPreview();
    });
}

void EditLabDocument::rebuildPreview()
{
    if (m_recipe.segments.isEmpty() && (!m_placements.isEmpty() || m_totalDuration != 0)) {
        m_placements.clear();
        m_totalDuration = 0;
        emit mediaFactsChanged();
    }
    m_preview->rebuild(withMediaLengths(m_recipe), baseFolder());
}

EditRecipe EditLabDocument::withMediaLengths(EditRecipe recipe) const
{
    QMap<QString, double> lengths;
    for (const QString &path : editlab::mediaFiles(recipe)) {
        if (const auto length = m_fileLengths.constFind(path); length != m_fileLengths.cend())
            lengths.insert(path, *length);
    }
    recipe.mediaLengths = lengths.isEmpty() ? std::nullopt : std::optional(std::move(lengths));
    return recipe;
}

void EditLabDocument::flushPendingSave()
{
    if (!m_savePending)
        return;
    m_saveTask.cancel();
    save();
}

void EditLabDocument::saveIfNeeded()
{
    if (m_savePending || (!m_recipePath.isEmpty() && !QFileInfo::exists(m_recipePath))) {
        m_saveTask.cancel();
        save();
    }
}

void EditLabDocument::discardUnsavedEdits()
{
    m_saveTask.cancel();
    m_savePending = false;
    if (const std::optional<QString> taken = std::exchange(m_recoveryTaken, std::nullopt))
        removeRecoveredEdits(m_environment.recoveryFolder, *taken);
}

void EditLabDocument::close()
{
    flushPendingSave();
    m_rebuildTask.cancel();
    m_captionsCancel.cancel();
}

void EditLabDocument::setFailure(const std::optional<QString> &failure)
{
    if (failure == m_failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

void EditLabDocument::setProcessing(const std::optional<QString> &processing)
{
    if (processing == m_processing)
        return;
    m_processing = processing;
    emit jobsChanged();
}

void EditLabDocument::setEditTextRequest(bool requested)
{
    if (requested == m_editTextRequest)
        return;
    m_editTextRequest = requested;
    emit jobsChanged();
}

void EditLabDocument::setSourceDuration(const QString &path, double seconds)
{
    const auto found = m_sourceDurations.constFind(path);
    if (found == m_sourceDurations.constEnd() || !(found.value() == seconds)) {
        m_sourceDurations.insert(path, seconds);
        emit mediaFactsChanged();
    }
    // Complete placements stay; missing ones are retried as each length arrives.
    if (m_placements.size() != m_recipe.segments.size())
        refreshPlacements();
}

void EditLabDocument::refreshPlacements()
{
    std::optional<QList<EditRecipe::Placement>> placements = m_recipe.placements(m_sourceDurations);
    if (!placements)
        return;
    const double total = placements->isEmpty() ? 0 : placements->last().start + placements->last().duration;
    if (*placements == m_placements && total == m_totalDuration)
        return;
    m_placements = std::move(*placements);
    m_totalDuration = total;
    emit mediaFactsChanged();
}

void EditLabDocument::connectPreview()
{
    EditLabPreview *preview = m_preview.get();
    connect(preview, &EditLabPreview::timeChanged, this, [this](double seconds) {
        const double time = std::isfinite(seconds) ? seconds : 0;
        if (time == m_currentTime)
            return;
        m_currentTime = time;
        emit previewChanged();
    });
    connect(preview, &EditLabPreview::playingChanged, this, [this](bool playing) {
        if (playing == m_isPlaying)
            return;
        m_isPlaying = playing;
        emit previewChanged();
    });
    connect(preview, &EditLabPreview::statusChanged, this, [this](const QString &status) {
        if (status == m_previewStatus)
            return;
        m_previewStatus = status;
        emit previewChanged();
    });
    connect(preview, &EditLabPreview::timelineBuilt, this, [this](bool hasTimeline) {
        // Every swapped-in timeline asks for the facts still missing of the media it plays.
        if (hasTimeline) {
            for (const QString &path : mediaFiles())
                readMedia(path);
        }
        if (hasTimeline == m_hasPreviewTimeline)
            return;
        m_hasPreviewTimeline = hasTimeline;
        emit previewChanged();
    });
    // A build that failed asks for them too: the tiles and the main track of a project whose preview cannot be built
    // show what can be read, and which file is missing.
    connect(preview, &EditLabPreview::buildFailed, this, [this] {
        for (const QString &path : mediaFiles())
            readMedia(path);
    });
    connect(preview, &EditLabPreview::failed, this, [this](const QString &message) { setFailure(message); });
}

std::chrono::steady_clock::time_point EditLabDocument::now() const
{
    return m_environment.clock->now();
}

} // namespace tessary::editlab
