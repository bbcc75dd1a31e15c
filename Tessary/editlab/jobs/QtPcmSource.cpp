/*
 * Streams microphone samples to a receiver as floats. start picks a format the default input
 * supports, opens it and makes two connections: one converts arriving bytes, the other reports
 * device errors. stop drops the connections before closing the input; start and the destructor
 * both go through it, so one object has at most one input open.
 */
#include "Tessary/editlab/jobs/QtPcmSource.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

#include <cstring>
#include <vector>

namespace tessary::editlab {

QtPcmSource::QtPcmSource() = default;

QtPcmSource::~QtPcmSource()
{
    stop();
}

std::optional<PcmSource::Failure> QtPcmSource::start(Receiver receive, std::function<void()> failed)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return Failure::noDevice;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // Integers are tried first and floats second; the sample rate and channel count are fixed, so
    // a device that offers neither format counts as not started.
    if (!device.isFormatSupported(format)) {
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format))
            return Failure::notStarted;
    }
    m_input = std::make_unique<QAudioSource>(device, format);
    QIODevice *stream = m_input->start();
    if (stream == nullptr || m_input->error() != QAudio::NoError) {
        m_input.reset();
        return Failure::notStarted;
    }
    m_partial.clear();
    const bool floats = format.sampleFormat() == QAudioFormat::Float;
    const int width = floats ? int(sizeof(float)) : int(sizeof(qint16));
    QAudioSource *input = m_input.get();
    // The input is the context object, so the connection ends with it. The handler also uses this
    // object's byte buffer, which must outlive the input.
    QObject::connect(stream, &QIODevice::readyRead, input, [this, stream, floats, width, receive] {
        m_partial += stream->readAll();
        // Only whole samples are converted: 7 bytes of 16-bit sound give 3 samples, and the last
        // byte waits for the next read.
        const qsizetype count = m_partial.size() / width;
        if (count == 0)
            return;
        std::vector<float> samples(std::size_t(count), 0.0f);
        const char *bytes = m_partial.constData();
        for (qsizetype i = 0; i < count; ++i) {
            if (floats) {
                // Copied bytewise, because the buffer does not promise the alignment a float
                // needs.
                std::memcpy(&samples[std::size_t(i)], bytes + i * width, sizeof(float));
            } else {
                qint16 value = 0;
                std::memcpy(&value, bytes + i * width, sizeof value);
                // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
                samples[std::size_t(i)] = float(value) / 32768.0f;
            }
        }
        m_partial.remove(0, count * width);
        receive(samples.data(), samples.size());
    });
    QObject::connect(input, &QAudioSource::stateChanged, input, [input, failed](QAudio::State) {
        // State changes also happen in normal running, for example when the input goes idle, so
        // only those with an error set are reported.
        if (input->error() != QAudio::NoError && failed)
            failed();
    });
    return std::nullopt;
}

void QtPcmSource::stop()
{
    if (!m_input)
        return;
    // Disconnected first: stopping must not report itself as a device error.
    QObject::disconnect(m_input.get(), nullptr, nullptr, nullptr);
    m_input->stop();
    m_input.reset();
    m_partial.clear();
}

} // namespace tessary::editlab
