/*
 * Records one microphone take to a file while publishing a running clock and level. `start` opens
 * the encoder before the sound source; from then on blocks go through `receive` into the encoder's
 * queue, and a worker thread writes them. `stop` halts the source, lets the queue run dry, and
 * only then gives the work file its visible name. A take that fails leaves its reason in
 * `m_problem`, and `changed` tells listeners to look again.
 */
#include "Tessary/editlab/jobs/VoiceRecorder.h"

#include "Tessary/editlab/media/M4aWriter.h"
#include "Tessary/editlab/recipe/EditLabError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tessary::editlab {

namespace {

const QString noMicrophone = QStringLiteral("No microphone was found.");
const QString notStarted = QStringLiteral("The microphone could not start.");

} // namespace

// One take's encoder: the file is made on the caller's thread (so a folder that refuses it is known at once), the
// samples are encoded on a thread of its own, and `finish` waits for the last of them and closes the file.
class TakeEncoder {
public:
    explicit TakeEncoder(const QString &path) : m_path(path), m_writer(std::make_unique<M4aWriter>(path))
    {
        // Started in the body because `run` uses the mutex, the condition and the queue, which are
        // declared after the thread and so are built after it. A writer that throws in the
        // initialiser list leaves no thread behind.
        m_thread = std::thread([this] { run(); });
    }

    ~TakeEncoder()
    {
        // The thread must be joined before the writer it uses goes away. After a successful take
        // the file has already been renamed, so the removal finds nothing at `m_path`; in every
        // other case it deletes the unfinished work file.
        drain();
        m_writer.reset();
        QFile::remove(m_path);
    }

    // The samples are copied, so the caller's buffer need only last for the call. The encoder's
    // pace does not hold the caller up, as the lock is never held during a write.
    void append(const float *samples, std::size_t count)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_queue.emplace_back(samples, samples + count);
        }
        m_wake.notify_one();
    }

    // The finished file's path; throws EditLabError with the writer's text when the take could not be written.
    QString finish()
    {
        drain();
        if (m_failure)
            throw *m_failure;
        m_writer->finish();
        m_writer.reset();
        return m_path;
    }

    [[nodiscard]] const QString &path() const { return m_path; }

private:
    // Runs at most once in effect: after `finish` has joined the thread, the destructor's call
    // returns at the first test.
    void drain()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void run()
    {
        for (;;) {
            std::vector<float> block;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
                // The wait ends with an empty queue only when closing, so blocks still queued at
                // that moment are written before the thread leaves.
                if (m_queue.empty())
                    return;
                block = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // After a failed write the loop keeps taking blocks and dropping them, so the queue
            // does not grow while the recording goes on.
            if (m_failure)
                continue;
            try {
                m_writer->write(block.data(), block.size());
            } catch (const EditLabError &error) {
                m_failure = error; // read by the owner only after the join
            }
        }
    }

    QString m_path;
    std::unique_ptr<M4aWriter> m_writer;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<float>> m_queue;
    bool m_closing = false;
    std::optional<EditLabError> m_failure;
};

VoiceRecorder::VoiceRecorder(std::unique_ptr<PcmSource> source, std::function<QDateTime()> now)
    : m_source(std::move(source)), m_now(std::move(now))
{
}

VoiceRecorder::~VoiceRecorder()
{
    // The source's callbacks hold `this`, and the encoder is destroyed before the source because
    // members go in reverse order, so the source is stopped first.
    if (m_recording && m_source)
        m_source->stop();
}

float VoiceRecorder::meterLevel(double decibels)
{
    // `std::clamp` would let not a number through, so it is answered here. Otherwise −40 dB gives
    // 10^−1 = 0.1.
    if (std::isnan(decibels))
        return 0.0001f;
    return float(std::pow(10.0, std::clamp(decibels, -160.0, 0.0) / 40.0));
}

double VoiceRecorder::decibelsOf(double sumOfSquares, std::int64_t count)
{
    if (count <= 0 || !(sumOfSquares > 0))
        return -160;
    // Ten times the logarithm of the mean square equals twenty times that of the RMS, which saves
    // a square root. 2400 samples with squares summing to 24 have a mean of 0.01, so −20 dB.
    return std::max(-160.0, 10.0 * std::log10(sumOfSquares / double(count)));
}

QString VoiceRecorder::takeName(const QString &folder, const QDateTime &began)
{
    const QDir dir(folder);
    const QString stem = QStringLiteral("Voiceover ") + began.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    QString name = stem + QStringLiteral(".m4a");
    for (int n = 2; dir.exists(name); ++n)
        name = stem + u' ' + QString::number(n) + QStringLiteral(".m4a");
    return dir.filePath(name);
}

void VoiceRecorder::start(const QString &folder, double timelineTime)
{
    if (m_recording)
        return;
    m_problem.reset();
    const QString work = QDir(folder).filePath(QStringLiteral(".voiceover-")
                                               + QUuid::createUuid().toString(QUuid::WithoutBraces)
                                               + QStringLiteral(".m4a"));
    std::unique_ptr<TakeEncoder> encoder;
    try {
        // Made before the source is touched, so a folder that refuses the file is reported without
        // opening the microphone.
        encoder = std::make_unique<TakeEncoder>(work);
    } catch (const EditLabError &error) {
        m_problem = error.message();
        emit changed();
        return;
    }
    const std::optional<PcmSource::Failure> failure =
        m_source ? m_source->start([this](const float *samples, std::size_t count) { receive(samples, count); },
                                   [this] { deviceFailed(); })
                 : PcmSource::Failure::noDevice;
    if (failure) {
        // Dropping the encoder joins its thread and deletes the work file.
        encoder.reset();
        m_problem = *failure == PcmSource::Failure::noDevice ? noMicrophone : notStarted;
        emit changed();
        return;
    }
    m_encoder = std::move(encoder);
    m_folder = folder;
    m_began = m_now();
    m_startedAt = timelineTime;
    m_samples = 0;
    m_blockSquares = 0;
    m_blockCount = 0;
    m_elapsed = 0;
    // Set last: blocks that arrive while the source is still starting are ignored by `receive`.
    m_recording = true;
    emit changed();
}

void VoiceRecorder::receive(const float *samples, std::size_t count)
{
    if (!m_recording || !m_encoder || count == 0)
        return;
    m_encoder->append(samples, count);
    bool moved = false;
    for (std::size_t i = 0; i < count; ++i) {
        const double sample = samples[i];
        m_blockSquares += sample * sample;
        ++m_samples;
        // The sums carry over from call to call, so a meter block may span several deliveries.
        // Samples short of a full block are already encoded but do not yet move the clock.
        if (++m_blockCount < meterBlock)
            continue;
        const float level = meterLevel(decibelsOf(m_blockSquares, m_blockCount));
        const double elapsed = double(m_samples) / PcmSource::sampleRate;
        moved = moved || level != m_level || elapsed != m_elapsed;
        m_level = level;
        m_elapsed = elapsed;
        m_blockSquares = 0;
        m_blockCount = 0;
    }
    // One signal per delivery at most, however many meter blocks it completed.
    if (moved)
        emit changed();
}

void VoiceRecorder::deviceFailed()
{
    // Reported from inside the input's own signal: the input is closed once that has returned.
    QPointer<VoiceRecorder> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->m_recording)
                self->abandon(notStarted);
        },
        Qt::QueuedConnection);
}

void VoiceRecorder::abandon(std::optional<QString> problem)
{
    // The source stops before the encoder it feeds is destroyed.
    if (m_source)
        m_source->stop();
    m_encoder.reset();
    m_recording = false;
    m_problem = std::move(problem);
    emit changed();
}

std::optional<QString> VoiceRecorder::stop()
{
    if (!m_recording) {
        emit changed();
        return std::nullopt;
    }
    // `m_recording` stays true during this call, so samples handed over while the source stops
    // still reach the encoder.
    if (m_source)
        m_source->stop();
    m_recording = false;
    // Held locally so that its destructor runs on return and removes the work file if finishing or
    // renaming failed.
    const std::unique_ptr<TakeEncoder> encoder = std::move(m_encoder);
    std::optional<QString> take;
    try {
        const QString written = encoder->finish();
        // The name is chosen now, so a file that took it meanwhile is not replaced either.
        const QString name = takeName(m_folder, m_began);
        if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(name).constData()) == 0)
            take = name;
        else
            m_problem = QStringLiteral("The voiceover could not be saved.");
    } catch (const EditLabError &error) {
        m_problem = error.message();
    }
    emit changed();
    return take;
}

} // namespace tessary::editlab
