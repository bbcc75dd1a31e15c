#pragma once

#include "Tessary/platform/async/Completion.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMediaDevices;
class QTimer;
class QWidget;

namespace tessary {

class SpeechInput;
class Transcriber;

namespace GeneralChat {

// Dictation into the chat's composer: records the speech input (the desktop's default microphone unless set) until
// stop() or kLimit, then hands the sound to the program's transcriber and gives its words as one text. Nothing is kept
// on disk. Main thread only.
class DictationRecorder final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kLimit{60};

    explicit DictationRecorder(std::shared_ptr<Transcriber> transcriber, QObject *parent = nullptr);
    ~DictationRecorder() override;

    // Why dictation cannot start now (no transcriber, no microphone); none when it can.
    [[nodiscard]] std::optional<QString> unavailable() const;
    [[nodiscard]] bool recording() const { return m_input != nullptr; }
    // Records, then transcribes; the words spoken (empty when none were heard). Throws the transcriber's errors
    // (a missing language model names the package that brings it) or a text when the microphone cannot be opened.
    QCoro::Task<QString> dictate();
    // Ends the recording now; what was recorded is transcribed.
    void stop();

    // Where the speech comes from (the microphone unless set); none when there is no input.
    std::function<std::unique_ptr<SpeechInput>()> makeInput;

    // Follows the inputs (availabilityChanged) while `view` is on show, and looks at them as it shows: a microphone
    // plugged in or removed while it was hidden is noticed then. Any number of views; each is followed while it lives.
    void followInputsWhileShown(QWidget *view);
    // Whether the inputs are being followed now (a view is on show).
    [[nodiscard]] bool followingInputs() const;

Q_SIGNALS:
    // A microphone was plugged in or removed: what unavailable() says may have changed.
    void availabilityChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finishRecording();
    void lookAtInputs();
    // Follows the inputs while one of the views is on show (`hiding` is on its way out).
    void followWhileShown(const QObject *hiding = nullptr);

    // Whether an input was listed when last looked at.
    [[nodiscard]] bool anyInputListed() const;

    std::shared_ptr<Transcriber> m_transcriber;
    QMediaDevices *m_devices = nullptr;
    QTimer *m_devicesLook = nullptr;
    bool m_inputListed = false;
    std::vector<QPointer<QWidget>> m_views;
    std::unique_ptr<SpeechInput> m_input;
    QTimer *m_limit = nullptr;
    std::vector<qint16> m_samples;
    std::shared_ptr<Completion<bool>> m_recorded;
};

} // namespace GeneralChat
} // namespace tessary
