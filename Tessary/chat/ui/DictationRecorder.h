#pragma once

#include "Tessary/platform/async/Completion.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QAudioSource;
class QIODevice;
class QTimer;

namespace tessary {

class Transcriber;

namespace GeneralChat {

// Dictation into the chat's composer: records the default microphone at 16 kHz, one channel, until stop() or
// kLimit, then hands the sound to the program's transcriber and gives its words as one text. Nothing is kept on disk.
// Main thread only.
class DictationRecorder final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kLimit{60};

    explicit DictationRecorder(std::shared_ptr<Transcriber> transcriber, QObject *parent = nullptr);
    ~DictationRecorder() override;

    // Why dictation cannot start now (no transcriber, no microphone); none when it can.
    [[nodiscard]] std::optional<QString> unavailable() const;
    [[nodiscard]] bool recording() const { return m_source != nullptr; }
    // Records, then transcribes; the words spoken (empty when none were heard). Throws the transcriber's errors
    // (a missing language model names the package that brings it) or a text when the microphone cannot be opened.
    QCoro::Task<QString> dictate();
    // Ends the recording now; what was recorded is transcribed.
    void stop();

private:
    void finishRecording();

    std::shared_ptr<Transcriber> m_transcriber;
    QAudioSource *m_source = nullptr;
    QPointer<QIODevice> m_input;
    QTimer *m_limit = nullptr;
    std::vector<qint16> m_samples;
    QByteArray m_pending; // an odd byte left between two reads
    std::shared_ptr<Completion<bool>> m_recorded;
};

} // namespace GeneralChat
} // namespace tessary
