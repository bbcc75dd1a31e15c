#include "Tessary/media/PocketsphinxTranscriber.h"

#include "Tessary/media/SpeechPieces.h"
#include "Tessary/media/SpeechSoundReader.h"
#include "Tessary/platform/MissingLibrary.h"
#include "Tessary/platform/async/Completion.h"

#include "lazy/tessary_media_pocketsphinx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QRegularExpression>
#include <QThreadPool>

#include <algorithm>
#include <mutex>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

namespace tessary {

namespace {

using mediacache::SpeechPieces;
using mediacache::SpeechSoundReader;

static_assert(SpeechSoundReader::kSampleRate == Transcriber::kSampleRate
              && SpeechPieces::kSampleRate == Transcriber::kSampleRate);

// Appends the next stretch of sound to the buffer; false at the end.
using SoundStretches = std::function<bool(std::vector<qint16> &)>;
// Opens the sound (on the worker thread): its stretches and how many samples it should hold (0: unknown).
using SoundOpener = std::function<std::pair<SoundStretches, qint64>(const CancellationToken &)>;
using Report = std::function<void(double)>;

constexpr qsizetype kSamplesStretch = Transcriber::kSampleRate; // what a sample buffer is fed in

QThreadPool &recognitionPool()
{
    // Recognition keeps a core busy for a while: two at a time lets dictation run beside a film's captions
    // without taking every core from playback and the rest of the program.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool();
        made->setMaxThreadCount(2);
        made->setExpiryTimeout(5'000);
        return made;
    }();
    return *pool;
}

// The model's files must be there before the recogniser is asked to load them: it reports nothing useful when
// one is missing.
void requireModel(const PocketsphinxTranscriber::Model &model)
{
    const QDir acoustic(model.acousticFolder);
    const QStringList acousticFiles{QStringLiteral("mdef"), QStringLiteral("means"), QStringLiteral("variances"),
                                    QStringLiteral("transition_matrices"), QStringLiteral("noisedict")};
    bool present = !model.acousticFolder.isEmpty() && acoustic.exists()
                   && QFileInfo(model.languageModel).isFile() && QFileInfo(model.dictionary).isFile();
    for (const QString &name : acousticFiles)
        present = present && QFileInfo(acoustic.filePath(name)).isFile();
    if (!present)
        throw TranscriberError::modelMissing(model.package);
}

class Recogniser final {
public:
    explicit Recogniser(const PocketsphinxTranscriber::Model &model)
    {
        if (const std::optional<QString> missing = missingLibraryMessage(
                QStringLiteral("Speech recognition"), tessary_lazy_tessary_media_pocketsphinx_missing()))
            throw TranscriberError::libraryMissing(*missing);
        // The recogniser's log goes to the terminal unless told otherwise; failures reach the caller as errors.
        static std::once_flag quiet;
        std::call_once(quiet, [] { err_set_logfp(nullptr); });
        const QByteArray acoustic = QFile::encodeName(model.acousticFolder);
        const QByteArray language = QFile::encodeName(model.languageModel);
        const QByteArray dictionary = QFile::encodeName(model.dictionary);
        // Every frame is searched (no silence removal): the frames the recogniser numbers words by must be the
        // sound's own frames, or a word after a pause would be placed too early.
        m_config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.constData(), "-lm", language.constData(),
                               "-dict", dictionary.constData(), "-remove_silence", "no", nullptr);
        if (m_config != nullptr)
            m_decoder = ps_init(m_config);
        if (m_decoder == nullptr)
            throw TranscriberError::modelMissing(model.package);
        m_frameRate = std::max(1, int(cmd_ln_int32_r(m_config, "-frate")));
    }

    ~Recogniser()
    {
        if (m_decoder != nullptr)
            ps_free(m_decoder);
        if (m_config != nullptr)
            cmd_ln_free_r(m_config);
    }

    Recogniser(const Recogniser &) = delete;
    Recogniser &operator=(const Recogniser &) = delete;

    // Appends the words of one piece, its times placed by the piece's start in the whole sound.
    void recognise(const SpeechPieces::Piece &piece, std::vector<TranscriptWord> &words)
    {
        // The whole piece at once: the recogniser then normalises the piece's own spectrum (batch mean), which
        // hears speech far better than the running estimate of a stream.
        if (ps_start_utt(m_decoder) < 0
            || ps_process_raw(m_decoder, piece.samples.data(), piece.samples.size(), FALSE, TRUE) < 0
            || ps_end_utt(m_decoder) < 0)
            throw TranscriberError::failed(QStringLiteral("the recogniser stopped on the sound."));
        static const QRegularExpression alternative(QStringLiteral("\\(\\d+\\)$"));
        const double offset = double(piece.start) / Transcriber::kSampleRate;
        for (ps_seg_t *segment = ps_seg_iter(m_decoder); segment != nullptr; segment = ps_seg_next(segment)) {
            const char *word = ps_seg_word(segment);
            QString text = QString::fromUtf8(word != nullptr ? word : "");
            // Silence, sentence marks and noises ("<sil>", "<s>", "[NOISE]") are not words; "the(2)" is the second
            // pronunciation of "the".
            if (text.isEmpty() || text.startsWith(u'<') || text.startsWith(u'[') || text == u"(NULL)")
                continue;
            text.remove(alternative);
            int first = 0;
            int last = 0;
            ps_seg_frames(segment, &first, &last);
            words.push_back({text, offset + double(first) / m_frameRate, offset + double(last + 1) / m_frameRate, {}});
        }
    }

private:
    cmd_ln_t *m_config = nullptr;
    ps_decoder_t *m_decoder = nullptr;
    int m_frameRate = 100;
};

// Blocking: the words of the sound `open` gives, piece by piece.
std::vector<TranscriptWord> recogniseAll(const PocketsphinxTranscriber::Model &model, const SoundOpener &open,
                                         const Report &report, const CancellationToken &token)
{
    token.throwIfCancelled();
    requireModel(model);
    auto [read, expected] = open(token);
    Recogniser recogniser(model);
    std::vector<TranscriptWord> words;
    const auto handle = [&](const SpeechPieces::Piece &piece, bool last) {
        token.throwIfCancelled();
        if (!SpeechPieces::isQuiet(piece.samples))
            recogniser.recognise(piece, words);
        token.throwIfCancelled();
        const double done = double(piece.start + qint64(piece.samples.size()));
        // A container's length is a promise the sound may not keep: only the last piece says the work is done.
        if (last)
            report(1.0);
        else if (expected > 0)
            report(std::min(0.99, done / double(expected)));
    };
    SpeechPieces pieces;
    std::vector<qint16> stretch;
    while (read(stretch)) {
        token.throwIfCancelled();
        pieces.append(stretch.data(), qsizetype(stretch.size()));
        stretch.clear();
        while (const auto piece = pieces.next())
            handle(*piece, false);
    }
    if (const auto piece = pieces.rest())
        handle(*piece, true);
    else
        report(1.0);
    return words;
}

// Runs `open`'s sound through the recogniser on a worker thread and resumes the caller with its words. The caller's
// cancellation ends the wait at once and stops the worker at its next check; reports that arrive after it are
// dropped.
QCoro::Task<std::vector<TranscriptWord>> recogniseOnWorker(PocketsphinxTranscriber::Model model, SoundOpener open,
                                                           Transcriber::Progress progress, CancellationToken token)
{
    token.throwIfCancelled();
    // Reports and the outcome come back through an object of the main thread, released there once the worker
    // lets go of it.
    const std::shared_ptr<QObject> receiver(new QObject, [](QObject *object) { object->deleteLater(); });
    Completion<std::vector<TranscriptWord>> outcome;
    Report report = [receiver, progress, token](double fraction) {
        if (!progress)
            return;
        QMetaObject::invokeMethod(
            receiver.get(),
            [progress, token, fraction] {
                if (!token.isCancelled())
                    progress(fraction);
            },
            Qt::QueuedConnection);
    };
    recognitionPool().start([model, open, report, receiver, outcome, token] {
        std::vector<TranscriptWord> words;
        std::exception_ptr error;
        try {
            words = recogniseAll(model, open, report, token);
        } catch (const TranscriberError &) {
            // A read that the token interrupted fails with FFmpeg's text; it is a cancellation all the same.
            error = token.isCancelled() ? std::make_exception_ptr(CancellationError()) : std::current_exception();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            receiver.get(),
            [outcome, words = std::move(words), error]() mutable {
                if (error)
                    outcome.fail(error);
                else
                    outcome.complete(std::move(words));
            },
            Qt::QueuedConnection);
    });
    co_return co_await outcome.take(token);
}

} // namespace

PocketsphinxTranscriber::Model PocketsphinxTranscriber::Model::usEnglish()
{
    const QString folder = QStringLiteral("/usr/share/pocketsphinx/model/en-us");
    return {folder + QStringLiteral("/en-us"), folder + QStringLiteral("/en-us.lm.bin"),
            folder + QStringLiteral("/cmudict-en-us.dict"), QStringLiteral("pocketsphinx-en-us")};
}

PocketsphinxTranscriber::PocketsphinxTranscriber(Model model) : m_model(std::move(model)) {}

QCoro::Task<std::vector<TranscriptWord>> PocketsphinxTranscriber::transcribeFile(QString path, Progress progress,
                                                                                 CancellationToken token)
{
    SoundOpener open = [path](const CancellationToken &stop) {
        auto reader = std::make_shared<SpeechSoundReader>(path, stop);
        const qint64 expected = reader->expectedSamples();
        SoundStretches read = [reader](std::vector<qint16> &samples) { return reader->readMore(samples); };
        return std::pair{std::move(read), expected};
    };
    return recogniseOnWorker(m_model, std::move(open), std::move(progress), std::move(token));
}

QCoro::Task<std::vector<TranscriptWord>> PocketsphinxTranscriber::transcribeSamples(std::vector<qint16> samples,
                                                                                    Progress progress,
                                                                                    CancellationToken token)
{
    auto all = std::make_shared<const std::vector<qint16>>(std::move(samples));
    SoundOpener open = [all](const CancellationToken &) {
        auto position = std::make_shared<std::size_t>(0);
        SoundStretches read = [all, position](std::vector<qint16> &stretch) {
            const std::size_t count = std::min(all->size() - *position, std::size_t(kSamplesStretch));
            stretch.insert(stretch.end(), all->begin() + qsizetype(*position),
                           all->begin() + qsizetype(*position + count));
            *position += count;
            return count > 0;
        };
        return std::pair{std::move(read), qint64(all->size())};
    };
    return recogniseOnWorker(m_model, std::move(open), std::move(progress), std::move(token));
}

} // namespace tessary
