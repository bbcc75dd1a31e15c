// The document's caption, colour-match, film-LUT, beat-marker and spoken-title commands. Each long job runs in a
// coroutine that holds the document weakly and its engines strongly; whatever it made for itself (the temporary
// speech file) is cleaned up whether or not the document is still there.

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/jobs/EditLabSoundColourJobs.h"
#include "Tessary/editlab/looks/CubeFiles.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/recipe/EditLabLook.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editlab/recipe/EditRecipeTransforms.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/ThrownText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUuid>

#include <exception>
#include <utility>

namespace tessary::editlab {

namespace {

// The text the person sees for a job's failure.
QString failureText(const std::exception_ptr &error)
{
    return thrownText<EditLabCaptions::Failure, EditLabError>(error, QStringLiteral("Unknown error"));
}

// Deletes the speech file whatever extension its export gave it (also a partial one of a failed export).
void removeSpeechFiles(const QString &pathWithoutExtension)
{
    const QFileInfo stem(pathWithoutExtension);
    QDir folder = stem.dir();
    // The wildcard matches every file whose name begins with the stem, so the stem must be unique
    // to one job; autoCaptions ensures this by putting a new identifier in it.
    const QStringList names = folder.entryList({stem.fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        QFile::remove(folder.filePath(name));
}

// The whole of a small outside file; none when it cannot be read or is larger than `largest` bytes.
std::optional<QByteArray> readBounded(const QString &path, qint64 largest)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > largest)
        return std::nullopt;
    // Asking for one byte more than allowed exposes a file that grew after the size check, or
    // whose reported size was too small: with a limit of 100, getting 101 bytes means it is too
    // large. An empty file yields empty bytes, not a failure.
    QByteArray bytes = file.read(largest + 1);
    if (bytes.size() > largest || file.error() != QFile::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<QString> decodeUTF8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // The error state is only meaningful after the text has been converted, so this check must
    // follow the decode. Malformed input is refused whole instead of being returned with
    // replacement characters.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// The result is never null, so the commands call their engine without a check. Each keeps the
// returned pointer in a local, which keeps the engine alive while the coroutine is suspended, even
// if the document goes away.
std::shared_ptr<EditLabSoundColourJobs> EditLabDocument::soundColourJobs() const
{
    if (m_environment.soundColourJobs)
        return m_environment.soundColourJobs;
    return std::make_shared<MissingSoundColourJobs>();
}

// Views are notified only when the flag or the text really changes. The status may outlive the
// job: autoCaptions leaves the number of captions here with the flag already false.
void EditLabDocument::setCaptioning(bool captioning, const QString &status)
{
    if (m_captioning == captioning && m_captionStatus == status)
        return;
    m_captioning = captioning;
    m_captionStatus = status;
    emit soundColourJobsChanged();
}

void EditLabDocument::setMatching(bool matching)
{
    if (m_matching == matching)
        return;
    m_matching = matching;
    emit soundColourJobsChanged();
}

// ---- Captions ----

QList<std::pair<qsizetype, EditRecipe::Overlay>> EditLabDocument::captionOverlays() const
{
    // Each caption is copied together with its position in the full overlay list, not among the
    // captions: for a title followed by two captions the indices are 1 and 2.
    QList<std::pair<qsizetype, EditRecipe::Overlay>> captions;
    const QList<EditRecipe::Overlay> overlays = m_recipe.overlays.value_or(QList<EditRecipe::Overlay>{});
    for (qsizetype i = 0; i < overlays.size(); ++i) {
        if (overlays[i].kind == QStringLiteral("caption"))
            captions.append({i, overlays[i]});
    }
    return captions;
}

// Exports the film's speech to a temporary file, transcribes it and replaces the captions with the
// result. The captioning flag is raised before the first suspension, so a second call made
// meanwhile returns at once.
QCoro::Task<> EditLabDocument::autoCaptions(QString language)
{
    if (m_captioning || m_recipe.segments.isEmpty())
        co_return;
    setCaptioning(true, QStringLiteral("Listening to the film…"));
    // The export works on a copy of the recipe and of its folder, so edits made while it runs do
    // not reach it. The first existing caption is kept as the style for the new ones.
    const EditRecipe recipe = m_recipe;
    const QString base = baseFolder();
    const auto captions = captionOverlays();
    const std::optional<EditRecipe::Overlay> style =
        captions.isEmpty() ? std::nullopt : std::optional<EditRecipe::Overlay>(captions.first().second);
    const std::shared_ptr<EditLabSoundColourJobs> engines = soundColourJobs();
    const QString tempFolder = m_environment.tempFolder.isEmpty() ? QDir::tempPath() : m_environment.tempFolder;
    const QString stem = QDir(tempFolder).filePath(QStringLiteral("edit-lab-speech-") + engines->newIdentifier());
    // Each run gets a fresh source, because a source cancelled in an earlier run would stop this
    // one immediately.
    m_captionsCancel = CancellationSource();
    const CancellationToken token = m_captionsCancel.token();
    QPointer<EditLabDocument> self(this);

    std::exception_ptr error;
    QList<EditLabCaptions::Line> lines;
    try {
        QString written = co_await engines->exportSpeech(recipe, base, stem);
        if (self)
            self->setCaptioning(true, QStringLiteral("Recognising speech…"));
        QList<EditLabCaptions::Line> heard = co_await engines->transcribe(written, language, token);
        lines = std::move(heard);
    } catch (...) {
        // The exception is stored instead of handled here, so that success, failure and
        // cancellation all go through the same cleanup below.
        error = std::current_exception();
    }
    // This must come before the check of self: the temporary file has to go even when the document
    // was closed during the job. It uses only the local stem, so it needs no document.
    removeSpeechFiles(stem);
    if (!self)
        co_return;
    if (error) {
        // Cancelling is not reported as a failure; it only clears the flag and the status.
        if (!isCancellation(error))
            self->setFailure(failureText(error));
        self->setCaptioning(false, QString());
        co_return;
    }
    self->replaceCaptions(std::nullopt, lines, style);
    self->setCaptioning(false, EditLabCaptions::count(lines.size()));
}

QCoro::Task<> EditLabDocument::importSRT()
{
    if (!m_environment.chooser)
        co_return;
    const std::shared_ptr<FileChooser> chooser = m_environment.chooser;
    FileChooserRequest request;
    request.message = EditLabTexts::localized(QStringLiteral("Choose an .srt subtitle file"));
    request.fileTypes = {QStringLiteral("srt"), QStringLiteral("txt")};
    QPointer<EditLabDocument> self(this);
    const std::optional<QString> chosen = co_await chooser->openFile(request);
    // The document may have been closed while the dialog was open, so self is tested before
    // anything else. Dismissing the dialog ends the command quietly.
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    const std::optional<QByteArray> bytes = readBounded(*chosen, jobs::kLargestSubtitleFile);
    if (!bytes)
        co_return;
    const std::optional<QString> text = decodeUTF8(*bytes);
    if (!text)
        co_return;
    const QList<EditLabCaptions::Line> lines = EditLabCaptions::readSRT(*text);
    if (lines.isEmpty()) {
        self->setFailure(EditLabTexts::format(QStringLiteral("No subtitles found in %@."),
                                              {QFileInfo(*chosen).fileName()}));
        co_return;
    }
    // The style is read after the dialog has closed, so it comes from the captions as they are now
    // and not as they were when the command began.
    const auto captions = self->captionOverlays();
    const std::optional<EditRecipe::Overlay> style =
        captions.isEmpty() ? std::nullopt : std::optional<EditRecipe::Overlay>(captions.first().second);
    self->replaceCaptions(std::nullopt, lines, style);
}

QCoro::Task<> EditLabDocument::exportSRT()
{
    // The lines are collected before the dialog opens, so edits made while it is showing are not
    // in the saved file. An overlay at 2 s lasting 1.5 s becomes a line from 2 to 3.5 s, and one
    // without text gives an empty line.
    QList<EditLabCaptions::Line> lines;
    for (const auto &[index, overlay] : captionOverlays())
        lines.append({overlay.start, overlay.start + overlay.duration, overlay.text.value_or(QString())});
    if (lines.isEmpty() || !m_environment.chooser)
        co_return;
    const std::shared_ptr<FileChooser> chooser = m_environment.chooser;
    FileChooserRequest request;
    request.fileTypes = {QStringLiteral("srt")};
    request.suggestedName = jobs::subtitleFileName(projectName());
    QPointer<EditLabDocument> self(this);
    const std::optional<QString> chosen = co_await chooser->saveFile(request);
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    // A returned value is the failure text; no value means the file was written.
    if (const std::optional<QString> failure =
            keptfiles::replace(*chosen, EditLabCaptions::srt(lines).toUtf8(), keptfiles::Access::asBefore))
        self->setFailure(*failure);
}

// ---- Colour match and the film LUT ----

QCoro::Task<> EditLabDocument::matchColours(qsizetype reference)
{
    // Measures the reference clip, then every other clip one after another, and applies all the
    // gains in a single edit at the end. Until that edit the recipe is untouched, so closing the
    // document midway changes nothing.
    if (reference < 0 || reference >= m_recipe.segments.size() || m_matching)
        co_return;
    setMatching(true);
    const QList<EditRecipe::Segment> segments = m_recipe.segments;
    QStringList files;
    // Paths are resolved now, while the document is certain to exist, and files keeps the same
    // indices as segments.
    for (const EditRecipe::Segment &segment : segments)
        files.append(resolve(segment.file));
    const std::shared_ptr<EditLabSoundColourJobs> engines = soundColourJobs();
    QPointer<EditLabDocument> self(this);

    // This reference may be held across the awaits because it points into the local copy of the
    // segments, which lives in the coroutine's frame, not into the document's recipe.
    const EditRecipe::Segment &referenceSegment = segments[reference];
    const std::optional<jobs::Colour> referenceColour =
        co_await engines->averageColour(files[reference], referenceSegment.start.value_or(0), referenceSegment.end);
    if (!self)
        co_return;
    if (!referenceColour) {
        self->setFailure(EditLabTexts::format(QStringLiteral("Could not read the colour of clip %lld."),
                                              {qint64(reference + 1)}));
        self->setMatching(false);
        co_return;
    }
    QList<std::optional<jobs::MeasuredGain>> gains;
    for (qsizetype j = 0; j < segments.size(); ++j) {
        // Every segment gets an entry, in order, even when it has no gain: the reference itself
        // and clips whose colour could not be read stay empty. The file and range go along because
        // the recipe may have been edited while the clips were being measured.
        jobs::MeasuredGain entry{segments[j].file, segments[j].start, segments[j].end, std::nullopt};
        if (j != reference) {
            const std::optional<jobs::Colour> colour =
                co_await engines->averageColour(files[j], segments[j].start.value_or(0), segments[j].end);
            if (!self)
                co_return;
            if (colour)
                entry.gain = jobs::colourGains(*referenceColour, *colour);
        }
        gains.append(entry);
    }
    self->edit(std::nullopt, gains, [](EditRecipe &recipe, const QList<std::optional<jobs::MeasuredGain>> &found) {
        jobs::applyColourGains(recipe, found);
    });
    self->setMatching(false);
}

QCoro::Task<> EditLabDocument::chooseFilmLUT()
{
    if (!m_environment.chooser)
        co_return;
    const std::shared_ptr<FileChooser> chooser = m_environment.chooser;
    FileChooserRequest request;
    request.message = EditLabTexts::localized(QStringLiteral("Choose a .cube LUT for the whole film"));
    request.fileTypes = {QStringLiteral("cube")};
    QPointer<EditLabDocument> self(this);
    const std::optional<QString> chosen = co_await chooser->openFile(request);
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    // The grading chain's own reader: a regular file within the size bound, as UTF-8.
    const std::optional<QString> text = readCubeText(*chosen);
    // The file is parsed before anything is stored, so a file that is not a usable LUT leaves the
    // current film look unchanged.
    if (!text || !EditLabLook::parseCube(*text)) {
        self->setFailure(QStringLiteral("This is not a 3D .cube LUT Studio can read (sizes 2…64)."));
        co_return;
    }
    self->rememberAccess({*chosen});
    const QString lut = self->recipePathFor(*chosen);
    self->editFilmLook(std::nullopt, [&lut](EditRecipe::Look &look) {
        look.lut = lut;
        // Only a missing amount is set to full strength; an amount of 0.4 chosen for an earlier
        // LUT stays 0.4 for the new one.
        if (!look.lutAmount)
            look.lutAmount = 1.0;
    });
}

// ---- Beat markers and spoken titles ----

void EditLabDocument::markBeats(const QString &path, bool looping, double at, double from)
{
    // The beats are found in the waveform already read for the views, not in the sound file, so
    // the command has to wait until those levels exist.
    const QList<float> levels = m_waveforms.value(path);
    if (levels.isEmpty()) {
        setFailure(QStringLiteral("The sound is still being read; try again in a moment."));
        return;
    }
    jobs::BeatPlacement placement;
    placement.beats = soundColourJobs()->detectBeats(levels, jobs::kBeatLevelRate, jobs::kShortestBeatGap);
    if (placement.beats.isEmpty())
        return;
    // The number of levels divided by levels per second gives the sound's length in seconds; if
    // the rate were 50, 600 levels would be 12 s. The cast keeps the fraction.
    placement.soundLength = double(levels.size()) / jobs::kBeatLevelRate;
    placement.looping = looping;
    placement.at = at;
    placement.from = from;
    placement.totalDuration = m_totalDuration;
    placement.contentEnd = contentEnd();
    const QList<double> times = jobs::beatMarkerTimes(placement);
    edit(std::nullopt, times, [](EditRecipe &recipe, const QList<double> &found) { jobs::addMarkers(recipe, found); });
}

QCoro::Task<> EditLabDocument::speakOverlay(qsizetype index, std::optional<QString> voice)
{
    if (!m_recipe.overlays || index < 0 || index >= m_recipe.overlays->size())
        co_return;
    // The overlay is copied because saving and speaking both suspend, and the list may change or
    // shrink meanwhile. The text spoken and the start used below are those from the moment of the
    // call.
    const EditRecipe::Overlay overlay = m_recipe.overlays->at(index);
    if (!overlay.text || overlay.text->isEmpty() || m_processing)
        co_return;
    QPointer<EditLabDocument> self(this);
    // The speech file is kept in a folder beside the recipe, so an unsaved film has to be saved
    // first. If it still has no path afterwards, the command ends without speaking.
    if (m_recipePath.isEmpty()) {
        co_await ensureSaved(std::nullopt);
        if (!self || self->recipePath().isEmpty())
            co_return;
    }
    // The first save may have asked for a folder: another job could have started meanwhile.
    if (self->processing())
        co_return;
    const QString folder = QDir(self->baseFolder()).filePath(QStringLiteral("Text to speech"));
    QDir().mkpath(folder);
    const std::shared_ptr<EditLabSoundColourJobs> engines = self->soundColourJobs();
    const QString file =
        QDir(folder).filePath(jobs::spokenTitleFileName(*overlay.text, engines->newIdentifier()));
    // There is no suspension between the check of processing above and this line, so no other job
    // can start in between on the document's thread.
    self->setProcessing(QStringLiteral("Speaking…"));

    std::exception_ptr error;
    try {
        co_await engines->speak(*overlay.text, voice, file);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // The sound is added only once the whole file has been spoken: a title starting at 3 s gets
    // its voice at 3 s. Both outcomes go on to clear the processing text, without which later
    // calls would be turned away.
    if (error)
        self->setFailure(failureText(error));
    else
        self->addSound(file, std::nullopt, QStringLiteral("voice"), overlay.start);
    self->setProcessing(std::nullopt);
}

} // namespace tessary::editlab
