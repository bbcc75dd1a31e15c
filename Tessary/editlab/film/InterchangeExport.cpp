/*
 * Exports a project's main track as an FCPXML document with copies of its clips in a folder beside
 * it. The clips are collected and the target is chosen first; a worker thread then copies and
 * probes each file, and the document is built from those probed copies. It is written last, so a
 * failed copy leaves no new document that points to absent media. Helpers report trouble by
 * throwing EditLabError, while an empty result of the export means that no target was chosen.
 */
#include "Tessary/editlab/film/InterchangeExport.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editlab/media/MediaProbe.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/TextForms.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cmath>
#include <cstring>
#include <exception>

namespace tessary::editlab {

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// How many "<name> n" candidates a copy tries before it gives up.
constexpr int kLargestCopyNumber = 10000;

// SHA-256 over the first and the last MiB (the whole file when it is smaller than two); none when unreadable.
std::optional<QByteArray> edgeHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const qint64 size = file.size();
    hash.addData(file.read(std::min(size, kMiB)));
    if (size > kMiB) {
        // Starting no earlier than the first MiB keeps the two reads from overlapping: a file of
        // 1.5 MiB is read from 0 to 1 and from 1 to 1.5, one of 10 MiB from 0 to 1 and from 9 to
        // 10.
        const qint64 from = std::max(kMiB, size - kMiB);
        if (!file.seek(from))
            return std::nullopt;
        hash.addData(file.read(size - from));
    }
    // QFile's read returns an empty or short array on failure, so the error has to be asked for
    // before the hash may count.
    if (file.error() != QFile::NoError)
        return std::nullopt;
    return hash.result();
}

// Whether two files of one size hold the same bytes, read a MiB at a time and stopped at the first difference.
bool sameBytes(const QString &first, const QString &second)
{
    QFile a(first);
    QFile b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    QByteArray left(qsizetype(kMiB), Qt::Uninitialized);
    QByteArray right(qsizetype(kMiB), Qt::Uninitialized);
    while (true) {
        const qint64 gotA = a.read(left.data(), left.size());
        const qint64 gotB = b.read(right.data(), right.size());
        // Unequal read lengths count as a difference. The doubt falls on the side of another copy,
        // never of taking a different file for the same one.
        if (gotA < 0 || gotB < 0 || gotA != gotB)
            return false;
        if (gotA == 0)
            return true;
        if (std::memcmp(left.constData(), right.constData(), size_t(gotA)) != 0)
            return false;
    }
}

// Streams `source` into `destination` through a temporary file beside it, renamed on success.
void copyFile(const QString &source, const QString &destination)
{
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        throw EditLabError::exportError(from.errorString());
    keptfiles::Replacement to(destination, keptfiles::Access::asBefore);
    if (!to.open())
        throw EditLabError::exportError(to.errorString());
    QByteArray buffer(qsizetype(kMiB), Qt::Uninitialized);
    while (true) {
        const qint64 got = from.read(buffer.data(), buffer.size());
        if (got < 0)
            throw EditLabError::exportError(from.errorString());
        if (got == 0)
            break;
        if (!to.write(buffer.constData(), got))
            throw EditLabError::exportError(to.errorString());
    }
    // Until this succeeds nothing stands under the destination's name, so a copy that breaks off
    // is not mistaken for a finished one by a later export.
    if (!to.commit())
        throw EditLabError::exportError(to.errorString());
}

QString numberedName(const QFileInfo &source, int number)
{
    // "shot.v2.mov" becomes "shot.v2 2.mov" for number 2, as only the last suffix is split off;
    // "clip" becomes "clip 2".
    const QString suffix = source.suffix();
    const QString base = source.completeBaseName();
    if (number == 1)
        return source.fileName();
    const QString numbered = base + QLatin1Char(' ') + QString::number(number);
    return suffix.isEmpty() ? numbered : numbered + QLatin1Char('.') + suffix;
}

// What the worker hands back: clips keyed by the media path as the recipe writes it, not by the
// copy's path, or the failure that stopped it.
struct Outcome {
    QHash<QString, FilmInterchange::Clip> clips;
    std::optional<EditLabError> failure;
};

} // namespace

bool InterchangeExport::isStill(const QString &mediaPath)
{
    return editlab::isStillImagePath(mediaPath);
}

bool InterchangeExport::sameContent(const QString &first, const QString &second)
{
    const QFileInfo a(first);
    const QFileInfo b(second);
    // The cheap tests come first: most differing files are told apart by size or by their edges,
    // without a full read. Equal edges prove nothing about the middle, so the byte comparison has
    // the last word.
    if (!a.isFile() || !b.isFile() || a.size() != b.size())
        return false;
    const std::optional<QByteArray> hashA = edgeHash(first);
    const std::optional<QByteArray> hashB = edgeHash(second);
    return hashA && hashB && *hashA == *hashB && sameBytes(first, second);
}

QString InterchangeExport::mediaCopy(const QString &source, const QString &mediaFolder)
{
    const QFileInfo info(source);
    if (!info.isFile())
        throw EditLabError::exportError(EditLabTexts::format(QStringLiteral("Cannot read %@."), {source}));
    const QDir folder(mediaFolder);
    // Looks for a free name or an identical file, whichever comes first. If "a.mov" is taken by
    // another clip and "a 2.mov" already holds this one, "a 2.mov" is returned and nothing is
    // copied, so repeated exports to one place do not pile up copies.
    for (int number = 1; number <= kLargestCopyNumber; ++number) {
        const QString candidate = folder.filePath(numberedName(info, number));
        if (!QFileInfo::exists(candidate)) {
            copyFile(source, candidate);
            return candidate;
        }
        if (sameContent(source, candidate))
            return candidate;
    }
    throw EditLabError::exportError(EditLabTexts::format(QStringLiteral("Cannot read %@."), {source}));
}

FilmInterchange::Clip InterchangeExport::probedClip(const QString &copy)
{
    // The copy is probed, not the source, so the name and path in the document refer to the
    // exported folder, including any number added to the name.
    const MediaFacts facts = MediaProbe::probe(copy);
    FilmInterchange::Clip clip;
    clip.name = QFileInfo(copy).completeBaseName();
    clip.file = QFileInfo(copy).absoluteFilePath();
    clip.duration = secondsFromTicks(facts.duration);
    clip.hasAudio = facts.hasAudio;
    if (facts.hasVideo) {
        clip.fps = facts.nominalFrameRate;
        clip.width = std::abs(facts.naturalSize.width());
        clip.height = std::abs(facts.naturalSize.height());
    } else {
        // A file without a picture still needs a frame rate and size for its format in the
        // document.
        clip.fps = 30;
        clip.width = 1920;
        clip.height = 1080;
    }
    return clip;
}

QString InterchangeExport::projectName(const EditLabDocument &document)
{
    if (document.filmTitle())
        return *document.filmTitle();
    QString name = document.projectName();
    // Removes the text wherever it occurs, not just at the end: "trip.editlab" gives "trip".
    name.remove(QStringLiteral(".editlab"));
    return name;
}

QCoro::Task<std::optional<QString>> InterchangeExport::exportInterchange(EditLabDocument &document)
{
    // A copy, because the person may go on editing while the dialog is open or the files are
    // copied. After the first co_await the function works on its locals alone, so the clips and
    // the document describe the same state.
    const EditRecipe recipe = document.recipe();
    // The clips of the main track in order, each media path once, with the file it names.
    QList<std::pair<QString, QString>> sources;
    for (const EditRecipe::Segment &segment : recipe.segments) {
        // Stills get no entry in the clip table, and interchangeScenes leaves out segments without
        // one. A file used by several segments is copied and probed once.
        if (isStill(segment.file)
            || std::any_of(sources.cbegin(), sources.cend(),
                           [&segment](const auto &source) { return source.first == segment.file; }))
            continue;
        sources.append({segment.file, document.resolve(segment.file)});
    }
    // Checked before the dialog, so nobody is asked to choose a place for an empty export.
    if (sources.isEmpty())
        throw EditLabError::exportError(EditLabTexts::localized(QStringLiteral("Nothing to export.")));
    const std::shared_ptr<FileChooser> chooser = document.environment().chooser;
    if (!chooser)
        co_return std::nullopt;
    const QString name = projectName(document);
    FileChooserRequest request;
    request.fileTypes = {QStringLiteral("fcpxml")};
    request.suggestedName = name + QStringLiteral(".fcpxml");
    request.startFolder = document.environment().moviesFolder;
    request.message =
        EditLabTexts::localized(QStringLiteral("The project and its clips are saved here for other video editors"));
    const std::optional<QString> chosen = co_await chooser->saveFile(request);
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;

    const QFileInfo target(*chosen);
    // "Film.fcpxml" gets the folder "Film Media" beside it.
    const QString mediaFolder = target.dir().filePath(target.completeBaseName() + QStringLiteral(" Media"));
    // Captures by value: the worker never touches the document or the coroutine's locals.
    QFuture<Outcome> copying = QtConcurrent::run([sources, mediaFolder] {
        Outcome outcome;
        try {
            if (!QDir().mkpath(mediaFolder))
                throw EditLabError::exportError(
                    EditLabTexts::format(QStringLiteral("Cannot write %@."), {shownPath(mediaFolder)}));
            // The first failure ends the loop. Copies already made stay in the folder, where
            // mediaCopy finds them again on the next try.
            for (const auto &[mediaPath, source] : sources)
                outcome.clips.insert(mediaPath, probedClip(mediaCopy(source, mediaFolder)));
        } catch (const EditLabError &error) {
            // Failures travel as a value and are thrown again after the wait, so the caller gets
            // the same error type whatever went wrong on the worker.
            outcome.failure = error;
        } catch (const std::exception &error) {
            outcome.failure = EditLabError::exportError(QString::fromUtf8(error.what()));
        }
        return outcome;
    });
    const Outcome outcome = co_await copying;
    if (outcome.failure)
        throw *outcome.failure;

    const QString text = FilmInterchange::fcpxmlDocument(name, FilmInterchange::interchangeScenes(recipe, outcome.clips));
    // An empty text is how fcpxmlDocument says that it has nothing to show; it must not replace a
    // file that already stands at the chosen place.
    if (text.isEmpty())
        throw EditLabError::exportError(EditLabTexts::localized(QStringLiteral("Nothing to export.")));
    if (const std::optional<QString> failure = keptfiles::replace(*chosen, text.toUtf8(), keptfiles::Access::asBefore))
        throw EditLabError::exportError(*failure);
    co_return *chosen;
}

} // namespace tessary::editlab
