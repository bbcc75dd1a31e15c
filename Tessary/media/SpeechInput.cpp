/*
 * Records from a sound device and hands whole 16-bit samples to a callback as they arrive. start()
 * opens the source and connects its stream, and stop() destroys the source, which ends the
 * deliveries.
 */
#include "Tessary/media/SpeechInput.h"

#include "Tessary/platform/Transcriber.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

#include <cstring>
#include <vector>

namespace tessary {

namespace {

class MicrophoneInput final : public SpeechInput {
public:
    explicit MicrophoneInput(QAudioDevice device)
        : m_device(std::move(device))
    {
    }

    bool start(Receiver receive) override
    {
        QAudioFormat format;
        format.setSampleRate(Transcriber::kSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        // Nothing here converts sound, so a device that cannot record in exactly this form is
        // refused.
        if (!m_device.isFormatSupported(format))
            return false;
        m_source = std::make_unique<QAudioSource>(m_device, format);
        QIODevice *stream = m_source->start();
        if (!stream || m_source->error() != QAudio::NoError) {
            m_source.reset();
            return false;
        }
        // The source is the connection's context, so resetting m_source also disconnects this
        // lambda and its captured `stream`, which belongs to the source.
        QObject::connect(stream, &QIODevice::readyRead, m_source.get(), [this, stream, receive] {
            m_partial += stream->readAll();
            // A read may end inside a sample. Of 5 bytes, 2 samples go out and 1 byte stays in
            // m_partial; 3 more bytes then complete another 2 samples.
            const qsizetype count = m_partial.size() / qsizetype(sizeof(qint16));
            if (count == 0)
                return;
            std::vector<qint16> samples(static_cast<std::size_t>(count));
            std::memcpy(samples.data(), m_partial.constData(), std::size_t(count) * sizeof(qint16));
            m_partial.remove(0, count * qsizetype(sizeof(qint16)));
            // The samples live in a local vector: the receiver must copy what it wants to keep.
            receive(samples.data(), samples.size());
        });
        return true;
    }

    void stop() override
    {
        // Does nothing harmful before start() or when called twice, since m_source is then null.
        if (m_source)
            m_source->stop();
        m_source.reset();
    }

private:
    QAudioDevice m_device;
    std::unique_ptr<QAudioSource> m_source;
    QByteArray m_partial;
};

} // namespace

std::unique_ptr<SpeechInput> microphoneSpeechInput()
{
    // The default is looked up once: a later change of the default input does not move an existing
    // object to another device.
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return nullptr;
    return std::make_unique<MicrophoneInput>(device);
}

} // namespace tessary
