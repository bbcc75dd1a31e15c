/*
 * Connects the document's sound and colour commands to the engines that do the work. Speech export
 * and colour measurement run on Qt's thread pool with their inputs captured by value,
 * transcription and speaking are awaited from their own engines, and beat detection runs directly
 * on the calling thread. Transcribing checks the language, cleans the recognised words with
 * captionWords and then groups them into lines. Export and transcriber errors are translated into
 * the failures the document shows.
 */
#include "Tessary/editlab/jobs/StandardSoundColourJobs.h"

#include "Tessary/editlab/jobs/BeatDetection.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/render/EditRenderer.h"
#include "Tessary/editlab/render/FilmRender.h"
#include "Tessary/editlab/speech/SpeechSynthesizer.h"
#include "Tessary/platform/Transcriber.h"

#include <QFuture>
#include <QLocale>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <utility>

namespace tessary::editlab {

StandardSoundColourJobs::StandardSoundColourJobs(std::shared_ptr<Transcriber> transcriber, ColourFramesOpener frames)
    : m_transcriber(std::move(transcriber)),
      m_frames(std::move(frames))
{
}

QCoro::Task<QString> StandardSoundColourJobs::exportSpeech(EditRecipe recipe, QString baseFolder,
                                                           QString pathWithoutExtension)
{
    // Carries an error back from the worker as plain data. The flag is separate from the text, so
    // an error with an empty message still counts as a failure.
    struct Outcome {
        QString failure;
        bool failed = false;
    };
    const QString to = pathWithoutExtension + QStringLiteral(".wav");
    QFuture<Outcome> exporting = QtConcurrent::run([recipe = std::move(recipe), baseFolder, to] {
        Outcome outcome;
        try {
            const EditRenderer renderer(recipe, baseFolder);
            // The namespace is spelled out because the member function of the same name would hide
            // the free one.
            editlab::exportSpeech(renderer, to);
        } catch (const EditLabError &error) {
            // Caught ahead of the general handler so that the message comes from message() rather
            // than what().
            outcome = {error.message(), true};
        } catch (const std::exception &error) {
            outcome = {QString::fromUtf8(error.what()), true};
        }
        return outcome;
    });
    const Outcome outcome = co_await exporting;
    if (outcome.failed)
        throw EditLabError::audio(outcome.failure);
    co_return to;
}

bool StandardSoundColourJobs::recognises(const QString &language)
{
    const QString code = language.trimmed().toLower();
    // After "en" the code must end or go on with a separator: " EN_us" is accepted once trimmed
    // and lowered, "eng" is not.
    return code == QStringLiteral("en") || code.startsWith(QStringLiteral("en-")) ||
           code.startsWith(QStringLiteral("en_"));
}

QList<EditLabCaptions::Line> StandardSoundColourJobs::captionWords(const std::vector<TranscriptWord> &words)
{
    // Anchored at the end, so "read(2)" becomes "read" while a bracketed number elsewhere in a
    // word stays.
    static const QRegularExpression variant(QStringLiteral("\\(\\d+\\)$"));
    QList<EditLabCaptions::Line> result;
    for (const TranscriptWord &word : words) {
        QString text = word.text.trimmed();
        text.remove(variant);
        // Tested after the variant is removed, so a word that was only "(2)" is now empty and
        // dropped too. Marks such as "<sil>", "[NOISE]" and "++um++" go by their first characters.
        if (text.isEmpty() || text.startsWith(QLatin1Char('<')) || text.startsWith(QLatin1Char('[')) ||
            text.startsWith(QStringLiteral("++")))
            continue;
        result.append({word.start, word.end, text});
    }
    return result;
}

QCoro::Task<QList<EditLabCaptions::Line>> StandardSoundColourJobs::transcribe(QString file, QString language,
                                                                              CancellationToken token)
{
    // Comes before the transcriber check, so an unsupported language is reported as such even when
    // there is no transcriber.
    if (!recognises(language)) {
        const QString name = QLocale(language).nativeLanguageName();
        throw EditLabCaptions::Failure::language(name.isEmpty() ? language : name);
    }
    if (!m_transcriber)
        throw EditLabCaptions::Failure::unavailable();
    // This local copy keeps the transcriber alive while the coroutine is suspended, even if this
    // object goes away meanwhile.
    const std::shared_ptr<Transcriber> transcriber = m_transcriber;
    std::vector<TranscriptWord> words;
    try {
        words = co_await transcriber->transcribeFile(file, {}, token);
    } catch (const TranscriberError &error) {
        // A missing model gets the same failure as a missing transcriber; other transcriber errors
        // keep their own text.
        if (error.errorCase() == TranscriberError::Case::modelMissing)
            throw EditLabCaptions::Failure::unavailable();
        throw EditLabError::audio(error.message());
    }
    const QList<EditLabCaptions::Line> heard = captionWords(words);
    // Tested on the cleaned words, so a recording with nothing but noises and fillers also counts
    // as no speech.
    if (heard.isEmpty())
        throw EditLabCaptions::Failure::noSpeech();
    co_return EditLabCaptions::lines(heard, 42, 3.2);
}

QCoro::Task<std::optional<jobs::Colour>> StandardSoundColourJobs::averageColour(QString file, double from,
                                                                                std::optional<double> to)
{
    // The opener is copied into the task and called on the worker thread, so a custom one must be
    // able to run there.
    QFuture<std::optional<jobs::Colour>> measuring = QtConcurrent::run(
        [frames = m_frames, file = std::move(file), from, to] { return measureColour(frames, file, from, to); });
    co_return co_await measuring;
}

QList<double> StandardSoundColourJobs::detectBeats(const QList<float> &levels, int rate, double threshold)
{
    // Without the namespace this would call the member itself and recurse without end.
    return editlab::detectBeats(levels, rate, threshold);
}

QCoro::Task<> StandardSoundColourJobs::speak(QString text, std::optional<QString> voice, QString file)
{
    co_await SpeechSynthesizer::shared().speak(std::move(text), std::move(voice), std::move(file));
}

} // namespace tessary::editlab
