#include "Tessary/editlab/speech/SpeechSynthesizer.h"

#include "Tessary/editlab/media/CafWriter.h"
#include "Tessary/editlab/media/MediaLibraries.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/platform/MissingLibrary.h"

#include "lazy/tessary_editlab_espeak.h"

#include <QFile>
#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tessary::editlab {

namespace {

// One speak() call as the synthesiser's thread works on it.
struct SpeechJob {
    QString file;
    int rate = 0;
    // Silence the voice gave before its first sound: written once there is sound, forgotten when none comes.
    std::vector<qint16> leadingSilence;
    std::unique_ptr<CafWriter> writer;
    // The last error met making or writing the file.
    std::optional<EditLabError> error;

    void take(const qint16 *samples, int count)
    {
        if (!writer) {
            if (std::all_of(samples, samples + count, [](qint16 sample) { return sample == 0; })) {
                leadingSilence.insert(leadingSilence.end(), samples, samples + count);
                return;
            }
            try {
                writer = std::make_unique<CafWriter>(file, rate, 1);
            } catch (const EditLabError &failure) {
                // The next sound tries again.
                error = failure;
                return;
            }
            if (!leadingSilence.empty()) {
                write(leadingSilence.data(), leadingSilence.size());
                leadingSilence = {};
            }
        }
        write(samples, std::size_t(count));
    }

    void write(const qint16 *samples, std::size_t count)
    {
        try {
            writer->write(samples, count);
        } catch (const EditLabError &failure) {
            error = failure;
        }
    }
};

// The job espeak's callback writes into; set only on the synthesiser's thread, around one synthesis.
thread_local SpeechJob *currentJob = nullptr;

int deliver(short *samples, int count, espeak_EVENT *)
{
    // No samples marks the end; a call with none before it is no end (espeak says so), just nothing to write.
    if (samples != nullptr && count > 0 && currentJob != nullptr)
        currentJob->take(samples, count);
    return 0;
}

struct SpeechOutcome {
    std::optional<EditLabError> error;
};

} // namespace

QString spokenVoice(const std::optional<QString> &voice, const QList<InstalledVoice> &installed)
{
    if (voice && std::any_of(installed.begin(), installed.end(),
                             [&voice](const InstalledVoice &candidate) { return candidate.identifier == *voice; }))
        return *voice;
    return QString::fromLatin1(SpeechSynthesizer::kDefaultVoice);
}

struct SpeechSynthesizer::Private {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable started;
    std::deque<std::function<void()>> jobs;
    bool running = false;
    bool ready = false;
    bool stopping = false;
    std::thread thread;
    // Written once by the thread before `ready`, read-only after.
    int rate = 0;
    QList<InstalledVoice> voices;
    // What is said for every text when espeak-ng or the sound writer's FFmpeg is not installed.
    std::optional<QString> missing;

    void ensureRunning()
    {
        std::lock_guard lock(mutex);
        if (running)
            return;
        running = true;
        thread = std::thread([this] { run(); });
    }

    void waitUntilReady()
    {
        ensureRunning();
        std::unique_lock lock(mutex);
        started.wait(lock, [this] { return ready; });
    }

    void post(std::function<void()> job)
    {
        ensureRunning();
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }

    void run()
    {
        // Synchronous output: espeak hands every stretch of sound to `deliver` on this thread and returns from
        // espeak_Synth when the text is spoken. Missing voice data must not end the program.
        const QString feature = QStringLiteral("Speaking a title");
        std::optional<QString> missingLibrary = missingLibraryMessage(feature, tessary_lazy_tessary_editlab_espeak_missing());
        if (!missingLibrary)
            missingLibrary = media::missingFFmpeg(feature);
        const int madeRate = missingLibrary
            ? 0 : espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        QList<InstalledVoice> listed;
        if (madeRate > 0) {
            espeak_SetSynthCallback(&deliver);
            if (const espeak_VOICE **found = espeak_ListVoices(nullptr); found != nullptr) {
                for (; *found != nullptr; ++found) {
                    const espeak_VOICE *voice = *found;
                    // Languages come as (priority byte, tag) pairs; the first tag is the voice's own.
                    const char *languages = voice->languages;
                    const QString tag = languages != nullptr && languages[0] != 0
                                            ? QString::fromUtf8(languages + 1) : QString();
                    listed.append({QString::fromUtf8(voice->identifier), QString::fromUtf8(voice->name), tag});
                }
            }
        }
        {
            std::lock_guard lock(mutex);
            rate = std::max(madeRate, 0);
            voices = listed;
            missing = missingLibrary;
            ready = true;
        }
        started.notify_all();
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (stopping)
                    break;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
        if (madeRate > 0)
            espeak_Terminate();
    }

    // On the thread: one text into one file.
    SpeechOutcome speak(const QString &text, const std::optional<QString> &voice, const QString &file)
    {
        if (missing)
            return {EditLabError::media(*missing)};
        // The voice is set for every job: espeak keeps the last one, which another job may have chosen.
        if (rate > 0 && espeak_SetVoiceByName(spokenVoice(voice, voices).toUtf8().constData()) != EE_OK)
            espeak_SetVoiceByName(kDefaultVoice);
        // Only the new speech may end up at `file`; a failed deletion shows when the file is made.
        QFile::remove(file);
        SpeechJob job;
        job.file = file;
        job.rate = rate;
        if (rate > 0) {
            const QByteArray utf8 = text.toUtf8();
            currentJob = &job;
            espeak_Synth(utf8.constData(), std::size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                         nullptr, nullptr);
            currentJob = nullptr;
        }
        if (job.writer) {
            try {
                job.writer->finish();
            } catch (const EditLabError &failure) {
                job.error = failure;
            }
        }
        if (job.error)
            return {job.error};
        if (!job.writer)
            return {EditLabError::media(QStringLiteral("The voice said nothing."))};
        return {};
    }
};

SpeechSynthesizer::SpeechSynthesizer() : d(new Private) {}

SpeechSynthesizer::~SpeechSynthesizer()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    if (d->thread.joinable())
        d->thread.join();
}

SpeechSynthesizer &SpeechSynthesizer::shared()
{
    static SpeechSynthesizer synthesizer;
    return synthesizer;
}

QCoro::Task<> SpeechSynthesizer::speak(QString text, std::optional<QString> voice, QString file)
{
    auto promise = std::make_shared<QPromise<SpeechOutcome>>();
    QFuture<SpeechOutcome> spoken = promise->future();
    promise->start();
    Private *owner = d.get();
    d->post([owner, promise, text = std::move(text), voice = std::move(voice), file = std::move(file)] {
        promise->addResult(owner->speak(text, voice, file));
        promise->finish();
    });
    const SpeechOutcome outcome = co_await spoken;
    if (outcome.error)
        throw *outcome.error;
}

QList<InstalledVoice> SpeechSynthesizer::installedVoices()
{
    d->waitUntilReady();
    return d->voices;
}

int SpeechSynthesizer::sampleRate()
{
    d->waitUntilReady();
    return d->rate;
}

} // namespace tessary::editlab
