// The document's side of the media jobs: freeze frames, reversed clips and voiceover takes.

#include "Tessary/editlab/document/EditLabDocument.h"

#include "Tessary/editlab/document/EditLabMediaJobs.h"
#include "Tessary/editlab/jobs/EditLabVoiceRecorder.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"
#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QUuid>

#include <cmath>

namespace tessary::editlab {

using items::segmentAt;

namespace {

constexpr double kFreezeLength = 3;

// The name of a media path's file without its extension ("clips/beach.mov" -> "beach").
QString baseName(const QString &path)
{
    QString name = path.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    return name;
}

// "<name>.png", else "<name> 2.png", "<name> 3.png"...: a still that a segment shows is never written over.
QString freeFileName(const QDir &folder, const QString &name, const QString &extension)
{
    QString candidate = name + extension;
    for (int n = 2; folder.exists(candidate); ++n)
        candidate = name + u' ' + QString::number(n) + extension;
    return folder.filePath(candidate);
}

bool writePNG(const QImage &image, const QString &path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    return !keptfiles::replace(path, bytes, keptfiles::Access::asBefore);
}

// Eight hex digits naming one state of a clip's file: its resolved path, size and modification time. Two clips of
// one name, or one clip changed since, get different reversed copies.
QString fileFingerprint(const QString &file)
{
    const QFileInfo info(file);
    const QString path = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    QByteArray facts = path.toUtf8();
    facts += '\n' + QByteArray::number(info.size()) + '\n'
        + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
    return QString::fromLatin1(QCryptographicHash::hash(facts, QCryptographicHash::Sha256).toHex().left(8));
}

} // namespace

// ---- Freeze frames ----

QCoro::Task<> EditLabDocument::freezeFrame()
{
    const double t = m_currentTime;
    std::optional<qsizetype> found;
    const qsizetype count = std::min(m_placements.size(), m_recipe.segments.size());
    for (qsizetype i = 0; i < count && !found; ++i) {
        const EditRecipe::Placement &placement = m_placements.at(i);
        if (placement.start <= t && t < placement.start + placement.duration)
            found = i;
    }
    if (!found || m_recipePath.isEmpty())
        co_return;
    const qsizetype i = *found;
    const EditRecipe::Segment segment = m_recipe.segments.at(i);
    const EditRecipe::Placement placement = m_placements.at(i);
    const double sourceTime = segment.start.value_or(0) + (t - placement.start) * segmentSpeed(segment);
    const QString file = resolve(segment.file);
    const std::shared_ptr<EditLabFrameGrabber> grabber = m_environment.frameGrabber;
    const QString unreadable = QStringLiteral("Could not read that frame.");
    if (!grabber || isStillImagePath(segment.file)) {
        setFailure(unreadable);
        co_return;
    }

    QPointer<EditLabDocument> self(this);
    QCoro::Task<std::optional<QImage>> grabbing = grabber->grabExactFrame(file, sourceTime);
    std::optional<QImage> image = co_await std::move(grabbing);
    if (!self)
        co_return;
    if (!image || image->isNull()) {
        setFailure(unreadable);
        co_return;
    }
    // The split and the insertion act where the frame came from: that clip, at that place, at that time.
    const EditRecipe::Segment *now = segmentAt(m_recipe, i);
    if (!now || !(*now == segment) || i >= m_placements.size() || !(m_placements.at(i) == placement)) {
        setFailure(QStringLiteral("The clip changed while its frame was read."));
        co_return;
    }
    const QDir folder(QDir(baseFolder()).filePath(QStringLiteral("Freeze frames")));
    QDir().mkpath(folder.path());
    const QString png = freeFileName(folder, baseName(segment.file) + u' ' + QString::number(sourceTime, 'f', 2),
                                     QStringLiteral(".png"));
    if (!writePNG(*image, png)) {
        setFailure(QStringLiteral("Could not write the freeze frame."));
        co_return;
    }

    splitAt(t);
    EditRecipe::Segment still;
    still.file = recipePathFor(png);
    still.end = kFreezeLength;
    still.mute = true;
    still.look = segment.look;
    still.transform = segment.transform;
    insertSegment(std::nullopt, still, i);
    setSelection(EditLabSelection::segment(i + 1));
    readMedia(still.file);
}

// ---- Reversed clips ----

QCoro::Task<> EditLabDocument::reverseSegment(qsizetype index)
{
    const EditRecipe::Segment *stored = segmentAt(m_recipe, index);
    if (!stored || m_processing || m_recipePath.isEmpty() || isStillImagePath(stored->file))
        co_return;
    const EditRecipe::Segment segment = *stored;
    const double length = m_sourceDurations.value(segment.file, 0);
    if (segment.reversedFrom) {
        restoreSourceClip(*segment.reversedFrom, length, index);
        co_return;
    }
    // The in and out points are mirrored with the clip's length: without it there is nothing to mirror.
    const std::shared_ptr<EditLabMediaJobs> jobs = m_environment.mediaJobs;
    if (!(length > 0) || !jobs)
        co_return;

    const QString source = resolve(segment.file);
    const QDir folder(QDir(baseFolder()).filePath(QStringLiteral("Reversed")));
    QDir().mkpath(folder.path());
    const QString name = QFileInfo(source).completeBaseName() + QStringLiteral(" reversed ") + fileFingerprint(source);
    const QString target = folder.filePath(name + QStringLiteral(".mp4"));
    setProcessing(EditLabTexts::localized(QStringLiteral("Reversing…")));

    QPointer<EditLabDocument> self(this);
    if (!QFileInfo::exists(target)) {
        // Only a complete copy ever carries the final name: the job writes beside it and the copy is renamed after.
        const QString partial = folder.filePath(name + QStringLiteral(".part-")
                                                + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                                                + QStringLiteral(".mp4"));
        std::optional<QString> problem;
        m_reversing = true;
        try {
            std::function<void(double)> progress = [self](double fraction) {
                if (self)
                    self->reportReverseProgress(fraction);
            };
            QCoro::Task<> reversing = jobs->reverse(source, partial, std::move(progress), CancellationToken());
            co_await std::move(reversing);
        } catch (const EditLabError &error) {
            problem = error.message();
        } catch (const CancellationError &) {
            problem = QString();
        } catch (const std::exception &) {
            problem = QStringLiteral("The reversed clip could not be saved.");
        }
        if (self)
            self->m_reversing = false;
        if (!problem && !QFileInfo::exists(target) && !QFile::rename(partial, target))
            problem = QStringLiteral("The reversed clip could not be saved.");
        QFile::remove(partial);
        if (!self)
            co_return;
        if (problem) {
            if (!problem->isEmpty())
                setFailure(*problem);
            setProcessing(std::nullopt);
            co_return;
        }
    }
    const QString path = recipePathFor(target);
    // The copy goes to the clip it was made from: at its place, else wherever that one clip now is, else nowhere.
    std::optional<qsizetype> adoptAt;
    if (const EditRecipe::Segment *now = segmentAt(m_recipe, index); now && *now == segment) {
        adoptAt = index;
    } else if (m_recipe.segments.count(segment) == 1) {
        adoptAt = m_recipe.segments.indexOf(segment);
    }
    if (adoptAt) {
        adoptReversedClip(path, length, *adoptAt, segment);
        readMedia(path);
    }
    setProcessing(std::nullopt);
}

void EditLabDocument::reportReverseProgress(double fraction)
{
    QPointer<EditLabDocument> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, fraction] {
            // A report that arrives after the job ended must not bring its text back: it would hold the job gate.
            if (!self || !self->m_reversing)
                return;
            const double clamped = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
            self->setProcessing(EditLabTexts::format(QStringLiteral("Reversing %lld%%"),
                                                     {qint64(std::trunc(clamped * 100))}));
        },
        Qt::QueuedConnection);
}

// ---- Voiceover ----

QCoro::Task<std::optional<QString>> EditLabDocument::voiceoverFolder()
{
    QPointer<EditLabDocument> self(this);
    if (m_recipePath.isEmpty()) {
        QCoro::Task<> saving = ensureSaved(std::nullopt);
        co_await std::move(saving);
        if (!self)
            co_return std::nullopt;
    }
    if (m_recipePath.isEmpty())
        co_return std::nullopt;
    const QString folder = QDir(baseFolder()).filePath(QStringLiteral("Voiceover"));
    // A folder that cannot be made is the recorder's to report: it cannot open its file there.
    QDir().mkpath(folder);
    co_return folder;
}

QCoro::Task<> EditLabDocument::toggleVoiceover()
{
    const std::shared_ptr<EditLabVoiceRecorder> recorder = m_environment.voiceRecorder;
    if (!recorder)
        co_return;
    if (recorder->recording()) {
        const std::optional<QString> take = recorder->stop();
        if (take)
            addSound(*take, std::nullopt, QStringLiteral("voice"), recorder->startedAt());
        co_return;
    }
    QPointer<EditLabDocument> self(this);
    QCoro::Task<std::optional<QString>> finding = voiceoverFolder();
    const std::optional<QString> folder = co_await std::move(finding);
    if (!self || !folder)
        co_return;
    recorder->start(*folder, m_currentTime);
}

} // namespace tessary::editlab
