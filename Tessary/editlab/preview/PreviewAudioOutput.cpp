#include "Tessary/editlab/preview/PreviewAudioOutput.h"

#include "Tessary/editlab/render/AudioMixer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace tessary::editlab {

namespace {

constexpr int kChannels = 2;
// At most this many frames are mixed per pull: a pull never holds the device's thread for long.
constexpr std::size_t kLargestPull = 4800;

} // namespace

PreviewSoundDevice::PreviewSoundDevice(QAudioFormat format, std::atomic<qint64> &handed, std::atomic<qint64> &held)
    : m_format(format), m_handed(handed), m_held(held)
{
}

PreviewSoundDevice::~PreviewSoundDevice() = default;

void PreviewSoundDevice::playFrom(std::shared_ptr<AudioMixer> mixer, Ticks from)
{
    m_mixer = std::move(mixer);
    m_position = from;
}

qint64 PreviewSoundDevice::readData(char *data, qint64 maxSize)
{
    const qint64 frameBytes = m_format.bytesPerFrame();
    const auto frames = std::size_t(std::min<qint64>(maxSize / frameBytes, qint64(kLargestPull)));
    if (frames == 0)
        return 0;
    std::vector<float> samples;
    try {
        if (m_mixer)
            samples = m_mixer->render(m_position, frames);
    } catch (...) {
        // A sound that cannot be read is heard as silence; the film's export reports it.
        samples.clear();
    }
    samples.resize(frames * kChannels, 0.0f);
    if (m_format.sampleFormat() == QAudioFormat::Float) {
        std::copy(samples.begin(), samples.end(), reinterpret_cast<float *>(data));
    } else {
        auto *out = reinterpret_cast<qint16 *>(data);
        for (std::size_t i = 0; i < samples.size(); ++i)
            out[i] = qint16(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    }
    m_position += Ticks(frames);
    m_handed.fetch_add(qint64(frames), std::memory_order_relaxed);
    // What the sink holds before this pull, and this pull itself, is still to be heard.
    if (m_sink)
        m_held.store(qint64(m_sink->bufferSize() - m_sink->bytesFree()) / frameBytes + qint64(frames),
                     std::memory_order_relaxed);
    return qint64(frames) * frameBytes;
}

qint64 PreviewSoundDevice::writeData(const char *, qint64)
{
    return -1;
}

namespace {

// The default device through a QAudioSink that lives, with the mix it pulls, on a thread of its own.
class SinkAudioOutput final : public PreviewAudioOutput {
public:
    explicit SinkAudioOutput(const QAudioDevice &device) : m_device(device)
    {
        m_format.setSampleRate(int(ticksPerSecond));
        m_format.setChannelCount(kChannels);
        m_format.setSampleFormat(QAudioFormat::Float);
        if (!m_device.isFormatSupported(m_format))
            m_format.setSampleFormat(QAudioFormat::Int16);
        m_host = new QObject;
        m_host->moveToThread(&m_thread);
        m_thread.start();
    }

    ~SinkAudioOutput() override
    {
        // The sink and its device go on their own thread; the host once that thread has ended.
        QMetaObject::invokeMethod(
            m_host,
            [this] {
                delete m_sink;
                delete m_sound;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_host;
    }

    [[nodiscard]] bool hasDevice() const override { return true; }

    void start(std::shared_ptr<AudioMixer> mixer, Ticks from) override
    {
        m_handed.store(0);
        m_held.store(0);
        QMetaObject::invokeMethod(m_host, [this, mixer = std::move(mixer), from] {
            if (!m_sink) {
                m_sink = new QAudioSink(m_device, m_format);
                m_sound = new PreviewSoundDevice(m_format, m_handed, m_held);
                m_sound->setSink(m_sink);
            }
            m_sink->stop();
            m_sound->close();
            m_handed.store(0);
            m_held.store(0);
            m_sound->playFrom(mixer, from);
            // Unbuffered: frames counted as handed out are in the sink, not in a buffer of the device's own.
            m_sound->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            m_sink->start(m_sound);
        });
    }

    void stop() override
    {
        QMetaObject::invokeMethod(m_host, [this] {
            if (m_sink)
                m_sink->stop();
        });
    }

    [[nodiscard]] double playedSeconds() const override
    {
        const qint64 played = m_handed.load(std::memory_order_relaxed) - m_held.load(std::memory_order_relaxed);
        return double(std::max<qint64>(0, played)) / double(ticksPerSecond);
    }

private:
    QAudioDevice m_device;
    QAudioFormat m_format;
    QThread m_thread;
    QObject *m_host = nullptr;
    QAudioSink *m_sink = nullptr;
    PreviewSoundDevice *m_sound = nullptr;
    std::atomic<qint64> m_handed{0};
    std::atomic<qint64> m_held{0};
};

} // namespace

std::unique_ptr<PreviewAudioOutput> makeDefaultAudioOutput()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return std::make_unique<NullAudioOutput>();
    return std::make_unique<SinkAudioOutput>(device);
}

} // namespace tessary::editlab
