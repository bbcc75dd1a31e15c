#include "Tessary/chat/ui/DictationRecorder.h"

#include "Tessary/media/SpeechInput.h"
#include "Tessary/platform/Transcriber.h"

#include <QAudioDevice>
#include <QEvent>
#include <QMediaDevices>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include <stdexcept>
#include <utility>

namespace tessary::GeneralChat {

DictationRecorder::DictationRecorder(std::shared_ptr<Transcriber> transcriber, QObject *parent)
    : QObject(parent), makeInput(microphoneSpeechInput), m_transcriber(std::move(transcriber)),
      m_devices(new QMediaDevices(this)), m_devicesLook(new QTimer(this)), m_inputListed(anyInputListed())
{
    // Qt Multimedia keeps its list of inputs up to date from the sound server's notices, but 6.4 does not say when
    // it changed under PulseAudio (audioInputsChanged never comes; later versions send it). So while a view that
    // offers dictation is on show, the list is looked at every 2 s as well: a look copies a list the process holds,
    // without a call to the sound server. A notice of our own from the sound server would be no better: on a second
    // connection it comes before Qt's list has followed it, and Qt's list is what a recording opens.
    connect(m_devices, &QMediaDevices::audioInputsChanged, this, &DictationRecorder::lookAtInputs);
    connect(m_devicesLook, &QTimer::timeout, this, &DictationRecorder::lookAtInputs);
    m_devicesLook->setInterval(std::chrono::seconds(2));
}

void DictationRecorder::lookAtInputs()
{
    const bool listed = anyInputListed();
    if (std::exchange(m_inputListed, listed) != listed)
        Q_EMIT availabilityChanged();
}

void DictationRecorder::followInputsWhileShown(QWidget *view)
{
    if (!view)
        return;
    m_views.emplace_back(view);
    view->installEventFilter(this);
    connect(view, &QObject::destroyed, this, [this] { followWhileShown(); });
    followWhileShown();
}

bool DictationRecorder::followingInputs() const
{
    return m_devicesLook->isActive();
}

bool DictationRecorder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        lookAtInputs();
        followWhileShown();
    } else if (event->type() == QEvent::Hide) {
        followWhileShown(watched);
    }
    return QObject::eventFilter(watched, event);
}

void DictationRecorder::followWhileShown(const QObject *hiding)
{
    std::erase_if(m_views, [](const QPointer<QWidget> &view) { return view.isNull(); });
    const bool shown = std::any_of(m_views.begin(), m_views.end(),
        [hiding](const QPointer<QWidget> &view) { return view.data() != hiding && view->isVisible(); });
    if (!shown)
        m_devicesLook->stop();
    else if (!m_devicesLook->isActive())
        m_devicesLook->start();
}

bool DictationRecorder::anyInputListed() const
{
    return !QMediaDevices::audioInputs().isEmpty();
}

DictationRecorder::~DictationRecorder()
{
    if (m_input)
        m_input->stop();
    if (m_recorded)
        m_recorded->complete(false);
}

std::optional<QString> DictationRecorder::unavailable() const
{
    if (!m_transcriber)
        return QStringLiteral("Dictation is not available on this computer");
    if (!m_input && QMediaDevices::audioInputs().isEmpty())
        return QStringLiteral("No microphone is connected");
    return std::nullopt;
}

QCoro::Task<QString> DictationRecorder::dictate()
{
    if (m_input)
        throw std::runtime_error("Dictation is already listening");
    if (!m_transcriber)
        throw std::runtime_error("Dictation is not available on this computer");
    std::unique_ptr<SpeechInput> input = makeInput ? makeInput() : nullptr;
    if (!input)
        throw std::runtime_error("No microphone is connected");
    m_samples.clear();
    const auto limit = std::size_t(Transcriber::kSampleRate) * std::size_t(kLimit.count());
    if (!input->start([this, limit](const qint16 *samples, std::size_t count) {
            m_samples.insert(m_samples.end(), samples, samples + std::min(count, limit - std::min(limit, m_samples.size())));
        }))
        throw std::runtime_error("The microphone could not be started");
    m_input = std::move(input);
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
    std::vector<qint16> samples = std::exchange(m_samples, {});
    if (samples.empty())
        co_return QString();
    const std::shared_ptr<Transcriber> transcriber = m_transcriber;
    const std::vector<TranscriptWord> words = co_await transcriber->transcribeSamples(std::move(samples));
    QStringList text;
    for (const TranscriptWord &word : words)
        text.append(word.text);
    co_return text.join(QLatin1Char(' '));
}

void DictationRecorder::stop()
{
    if (m_input)
        finishRecording();
}

void DictationRecorder::finishRecording()
{
    m_input->stop();
    m_input.reset();
    if (m_limit) {
        m_limit->deleteLater();
        m_limit = nullptr;
    }
    if (const auto recorded = std::exchange(m_recorded, nullptr))
        recorded->complete(true);
}

} // namespace tessary::GeneralChat
