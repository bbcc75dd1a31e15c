#include "Tessary/chat/ui/DictationRecorder.h"

#include "Tessary/platform/Transcriber.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <QTimer>

#include <cstring>
#include <stdexcept>

namespace tessary::GeneralChat {

DictationRecorder::DictationRecorder(std::shared_ptr<Transcriber> transcriber, QObject *parent)
    : QObject(parent), m_transcriber(std::move(transcriber))
{
}

DictationRecorder::~DictationRecorder()
{
    if (m_source)
        m_source->stop();
    if (m_recorded)
        m_recorded->complete(false);
}

std::optional<QString> DictationRecorder::unavailable() const
{
    if (!m_transcriber)
        return QStringLiteral("Dictation is not available on this computer");
    if (QMediaDevices::audioInputs().isEmpty())
        return QStringLiteral("No microphone is connected");
    return std::nullopt;
}

QCoro::Task<QString> DictationRecorder::dictate()
{
    if (m_source)
        throw std::runtime_error("Dictation is already listening");
    if (const std::optional<QString> reason = unavailable())
        throw std::runtime_error(reason->toStdString());
    QAudioFormat format;
    format.setSampleRate(Transcriber::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (!device.isFormatSupported(format))
        throw std::runtime_error("The microphone cannot record speech at 16 kHz");
    m_samples.clear();
    m_pending.clear();
    m_source = new QAudioSource(device, format, this);
    m_input = m_source->start();
    if (!m_input) {
        delete std::exchange(m_source, nullptr);
        throw std::runtime_error("The microphone could not be opened");
    }
    connect(m_input, &QIODevice::readyRead, this, [this] {
        if (!m_input)
            return;
        m_pending.append(m_input->readAll());
        const qsizetype whole = m_pending.size() / 2;
        const std::size_t before = m_samples.size();
        m_samples.resize(before + std::size_t(whole));
        std::memcpy(m_samples.data() + before, m_pending.constData(), std::size_t(whole) * 2);
        m_pending.remove(0, whole * 2);
    });
    m_limit = new QTimer(this);
    m_limit->setSingleShot(true);
    connect(m_limit, &QTimer::timeout, this, &DictationRecorder::stop);
    m_limit->start(kLimit);
    auto recorded = std::make_shared<Completion<bool>>();
    m_recorded = recorded;
    const QPointer<DictationRecorder> self(this);
    const bool finished = co_await recorded->wait();
    if (!self || !finished)
        co_return QString();
    std::vector<qint16> samples = std::move(m_samples);
    m_samples.clear();
    const std::shared_ptr<Transcriber> transcriber = m_transcriber;
    const std::vector<TranscriptWord> words = co_await transcriber->transcribeSamples(std::move(samples));
    QStringList text;
    for (const TranscriptWord &word : words)
        text.append(word.text);
    co_return text.join(QLatin1Char(' '));
}

void DictationRecorder::stop()
{
    if (m_source)
        finishRecording();
}

void DictationRecorder::finishRecording()
{
    m_source->stop();
    m_source->deleteLater();
    m_source = nullptr;
    if (m_limit) {
        m_limit->deleteLater();
        m_limit = nullptr;
    }
    if (const auto recorded = std::exchange(m_recorded, nullptr))
        recorded->complete(true);
}

} // namespace tessary::GeneralChat
