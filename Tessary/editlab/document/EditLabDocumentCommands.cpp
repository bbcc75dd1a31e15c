// The commands that bring material into a project: they keep access to the files, place the new item (time,
// track, defaults), hand the change to one undo step and select what they added.

#include "Tessary/editlab/document/EditLabDocument.h"

#include "Tessary/editlab/folders/FolderAccess.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"
#include "Tessary/editlab/recipe/EditRecipeOperations.h"
#include "Tessary/editlab/recipe/EditRecipePlacing.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/platform/pictures/PictureReader.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace tessary::editlab {

using items::lastIndex;

namespace {

// Built once at the first call and shared from then on; addText copies it before changing
// anything.
const EditRecipe::Overlay &defaultTitle()
{
    static const EditRecipe::Overlay title{
        .duration = 3,
        .x = 0.5,
        .y = 0.5,
        .size = 72,
        .color = QStringLiteral("#FFFFFF"),
        .fade = 0,
    };
    return title;
}

// importMedia uses this twice: to pick out the files to be explained, and as the filter for those
// that are taken.
bool isUsableMedia(QStringView file)
{
    return isMoviePath(file) || isSoundPath(file) || isStillImagePath(file);
}

// Why the Studio takes no file of this name: a picture the gate refuses says the gate's sentence ("logo.svg: pictures
// of this kind are not taken here", "scan.xyz is cut short"), any other file that it is none the Studio takes.
// Blocking (a picture is judged whole): on a worker.
QString untakenMediaSentence(const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    // The plain "is not a picture" refusal is dropped in favour of the general sentence below,
    // since the file may have been meant as a clip or a sound. The comparison is by exact text, so
    // it has to match the wording chosenPictureFileRefusal uses.
    if (const std::optional<QString> refusal = chosenPictureFileRefusal(file);
        refusal && *refusal != name + QStringLiteral(" is not a picture"))
        return *refusal;
    // The text is looked up with its placeholder still in it, and the name is filled in
    // afterwards; the other way round, each file name would make a different text to look up.
    return EditLabTexts::localized(QStringLiteral("%1 is not a clip, a sound or a picture the Studio takes")).arg(name);
}

// The files of one kind, in their order.
QList<QString> filesOfKind(const QList<QString> &files, bool (*isOfKind)(QStringView))
{
    QList<QString> kept;
    for (const QString &file : files) {
        if (isOfKind(file))
            kept.append(file);
    }
    return kept;
}

} // namespace

void EditLabDocument::rememberAccess(const QList<QString> &files)
{
    // Without a folder store this does nothing, and the callers go on.
    if (m_environment.folders)
        rememberFolderAccess(*m_environment.folders, QStringList(files));
}

MediaLengths EditLabDocument::mediaLengths() const
{
    // Cues and free sound lanes are worked out from both the source durations and the waveforms,
    // so the two travel together.
    return {m_sourceDurations, m_waveforms};
}

QList<QString> EditLabDocument::mediaFiles() const
{
    return editlab::mediaFiles(m_recipe);
}

// The list is taken by value because a coroutine's reference parameters may be gone when it
// resumes.
QCoro::Task<> EditLabDocument::giveFileForMedia(QList<QString> files)
{
    rememberAccess(files);
    // Access is remembered before this check, so it also happens for a project that already has
    // its file. Only a project without a path goes on to be saved.
    if (!m_recipePath.isEmpty() || files.isEmpty())
        co_return;
    // The project is named after its first clip ("Rainy Street"), not after the folder the clips are in.
    const QString name = QFileInfo(files.first()).completeBaseName();
    // completeBaseName cuts at the last dot: "Rainy Street.v2.mov" gives "Rainy Street.v2", and
    // ".mov" gives nothing, in which case no name is proposed.
    co_await ensureSaved(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
}

QCoro::Task<QList<QString>> EditLabDocument::takeMediaFiles(QList<QString> files, bool (*isOfKind)(QStringView))
{
    const QList<QString> kept = filesOfKind(files, isOfKind);
    // With nothing of the wanted kind the project is not given a file either.
    if (kept.isEmpty())
        co_return kept;
    // The document can be destroyed while the save is awaited. The guard notices, and the empty
    // list returned then tells callers to stop before they touch a member.
    QPointer<EditLabDocument> self(this);
    co_await giveFileForMedia(kept);
    if (!self)
        co_return QList<QString>();
    co_return kept;
}

QCoro::Task<QList<QString>> EditLabDocument::importMedia(QList<QString> files)
{
    QPointer<EditLabDocument> self(this);
    QStringList untaken;
    for (const QString &file : files) {
        if (!isUsableMedia(file))
            untaken.append(file);
    }
    QStringList refusals;
    if (!untaken.isEmpty()) {
        // The worker gets its own copy of the list and uses nothing of the document, so it may
        // finish after the document is gone.
        QFuture<QStringList> judging = QtConcurrent::run([untaken] {
            QStringList sentences;
            for (const QString &file : untaken)
                sentences.append(untakenMediaSentence(file));
            return sentences;
        });
        refusals = co_await judging;
        // Must come before the members below are touched, since the document may have gone during
        // the judging.
        if (!self)
            co_return QList<QString>();
    }
    // The new sentences replace the old ones even when there are none, so an import without
    // refusals clears the last messages. The signal is sent only for a real change.
    if (refusals != m_importRefusals) {
        m_importRefusals = refusals;
        emit mediaFactsChanged();
    }
    // The full list is passed on, since takeMediaFiles does its own filtering: of a clip, a sound
    // and an unknown file, the first two are kept.
    const QList<QString> kept = co_await takeMediaFiles(files, isUsableMedia);
    if (!self || kept.isEmpty())
        co_return kept;
    addMediaPaths(kept);
    for (const QString &file : kept)
        readMedia(recipePathFor(file));
    co_return kept;
}

void EditLabDocument::removeFromMedia(const QString &path)
{
    edit([&path](EditRecipe &recipe) { ops::removeFromMedia(recipe, path); });
}

QCoro::Task<> EditLabDocument::dropFiles(QString path, std::optional<double> time, bool upper,
                                         std::optional<qint64> track)
{
    const QString file = resolve(path);
    // A drop without a time of its own lands at the playhead.
    const double at = time.value_or(m_currentTime);
    // Sounds are tested first, so they become cues even when dropped on the upper part.
    if (isSoundPath(file)) {
        addSound(file, track, QStringLiteral("sfx"), at);
        co_return;
    }
    // A still picture becomes a layer wherever it is dropped; a clip does so only with upper set.
    if (upper || isStillImagePath(file)) {
        addLayers(file, track, at);
        co_return;
    }
    // An empty project has no placements to search, so no index is given. The requested track
    // plays no part on this path.
    const std::optional<qsizetype> index = m_recipe.segments.isEmpty()
        ? std::nullopt
        : std::optional<qsizetype>(insertionIndexAt(m_placements, at));
    const QList<QString> clips{file};
    co_await insertClips(clips, index);
}

void EditLabDocument::addLayers(const QString &file, std::optional<qint64> track, double time)
{
    rememberAccess({file});
    const QString path = recipePathFor(file);
    // A given track is used as it is. Otherwise a free one is sought for the length the layer will
    // take: the default for a still, the known duration for a clip, and the default again while
    // that duration is unknown.
    const qint64 chosen = track ? *track
                                : freeLayerTrack(m_recipe, m_sourceDurations, time,
                                                 isStillImagePath(path)
                                                     ? kDefaultLayerLength
                                                     : m_sourceDurations.value(path, kDefaultLayerLength));
    edit([&](EditRecipe &recipe) { ops::appendLayer(recipe, path, time, chosen); });
    // The new layer is the last in the list, so its index can be read only after the edit.
    setSelection(EditLabSelection::layer(lastIndex(m_recipe.layers)));
    readMedia(path);
}

QCoro::Task<> EditLabDocument::insertClips(QList<QString> files, std::optional<qsizetype> index)
{
    const QList<QString> kept = co_await takeMediaFiles(files, isMoviePath);
    // Also covers a document destroyed during the await, since takeMediaFiles returns an empty
    // list then; no member may be used above this line.
    if (kept.isEmpty())
        co_return;
    // Counted after the await, because the segments may change while it is suspended, and before
    // the insertion, so that it is the index of the first appended clip.
    const qsizetype formerCount = m_recipe.segments.size();
    insertClipSegments(kept, index);
    // A missing or negative index selects the first appended clip. One past the end is capped:
    // with five segments after the insertion, a wanted 9 becomes 4.
    const qsizetype wanted = index && *index >= 0 ? *index : formerCount;
    setSelection(EditLabSelection::segment(std::min(wanted, m_recipe.segments.size() - 1)));
    // The new clips' lengths are wanted for the placements before any preview is built.
    for (const QString &file : kept)
        readMedia(recipePathFor(file));
}

void EditLabDocument::insertClipSegments(const QList<QString> &files, std::optional<qsizetype> index)
{
    QList<QString> paths;
    paths.reserve(files.size());
    for (const QString &file : files)
        paths.append(recipePathFor(file));
    // The paths are all worked out first and go into a single edit, so several clips are inserted
    // together.
    edit([&](EditRecipe &recipe) { ops::insertClipSegments(recipe, paths, index); });
}

void EditLabDocument::setMusic(const QString &file)
{
    rememberAccess({file});
    const QString path = recipePathFor(file);
    edit([&path](EditRecipe &recipe) { ops::setMusic(recipe, path); });
    setSelection(EditLabSelection::music());
    readMedia(path);
}

void EditLabDocument::addText(const std::optional<EditRecipe::Overlay> &style, const QString &text,
                              std::optional<qint64> track, double time)
{
    // A copy, so neither the caller's style nor the shared default is changed.
    EditRecipe::Overlay title = style.value_or(defaultTitle());
    // A style that brings its own text or symbol keeps it, and the text argument is then unused.
    if (!style || (!style->text && !style->symbol))
        title.text = text;
    // The start is snapped before the track is sought, because the search has to test the span the
    // title will really occupy.
    title.start = snappedTime(m_recipe, time);
    title.track = freeTitleTrack(m_recipe, title.start, title.duration, track);
    appendOverlay(title);
    setSelection(EditLabSelection::overlay(lastIndex(m_recipe.overlays)));
}

void EditLabDocument::addEffect(const QString &kind, std::optional<qint64> track, double time)
{
    const double start = snappedTime(m_recipe, time);
    // The track is sought for the length of a new item from the snapped start; the requested track
    // goes into the search as well.
    appendEffect(kind, start, freeEffectTrack(m_recipe, start, ops::kNewItemDuration, track));
    setSelection(EditLabSelection::effect(lastIndex(m_recipe.effects)));
}

void EditLabDocument::addAdjustment(const std::optional<QString> &name, const EditRecipe::Look &look,
                                    std::optional<qint64> track, double time)
{
    const double start = snappedTime(m_recipe, time);
    // As for effects, the snapped start serves both the search and the new item, so the two cannot
    // disagree.
    appendAdjustment(name, look, start, freeAdjustmentTrack(m_recipe, start, ops::kNewItemDuration, track));
    setSelection(EditLabSelection::adjustment(lastIndex(m_recipe.adjustments)));
}

void EditLabDocument::setTransition(qsizetype index, const std::optional<QString> &kind,
                                    std::optional<double> duration)
{
    // A transition is named by the segment before its cut, so the last segment has none: with
    // three segments, 0 and 1 are accepted and 2 is not.
    if (index < 0 || index + 1 >= m_recipe.segments.size())
        return;
    applyTransition(index, kind, duration);
    setSelection(EditLabSelection::transition(index));
}

void EditLabDocument::applyTransitionToAllCuts(const std::optional<EditRecipe::Transition> &transition)
{
    // No transition means no change; existing ones are not removed.
    if (!transition)
        return;
    edit([&transition](EditRecipe &recipe) { ops::applyTransitionToAllCuts(recipe, *transition); });
}

std::optional<qsizetype> EditLabDocument::nearestCut() const
{
    return editlab::nearestCut(m_placements, m_currentTime);
}

void EditLabDocument::toggleTrackLocked(const QString &laneKey)
{
    edit([&laneKey](EditRecipe &recipe) { ops::toggleTrackLocked(recipe, laneKey); });
}

void EditLabDocument::toggleTrackHidden(const QString &laneKey)
{
    edit([&laneKey](EditRecipe &recipe) { ops::toggleTrackHidden(recipe, laneKey); });
}

void EditLabDocument::toggleTrackMuted(const QString &laneKey)
{
    edit([&laneKey](EditRecipe &recipe) { ops::toggleTrackMuted(recipe, laneKey); });
}

double EditLabDocument::layerLength(const EditRecipe::Layer &layer) const
{
    return editlab::layerLength(layer, m_sourceDurations);
}

double EditLabDocument::cueLength(const EditRecipe::AudioCue &cue) const
{
    return editlab::cueLength(cue, mediaLengths());
}

void EditLabDocument::addSound(const QString &file, std::optional<qint64> lane, const QString &role, double time)
{
    rememberAccess({file});
    const QString path = recipePathFor(file);
    const double length = m_sourceDurations.value(path, kUnknownSoundLength);
    const qint64 chosen = lane ? *lane : freeSoundLane(m_recipe, mediaLengths(), time, length);
    appendCue(path, role, time, chosen);
    // The cue was appended last, so this has to follow appendCue.
    setSelection(EditLabSelection::cue(lastIndex(m_recipe.audio)));
    readMedia(path);
}

double EditLabDocument::contentEnd() const
{
    return editlab::contentEnd(m_recipe, mediaLengths());
}

} // namespace tessary::editlab
