#pragma once

#include "Tessary/media/SpeechInput.h"

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class StoryChatWorkspaceState;
class Transcriber;

// Dictation into the film screen's composer: the desktop has no dictation of its own, so a first press records
// from the microphone and a second one writes what was said, through the environment's transcriber on this
// computer, at the end of the text; a recording stops by itself after five minutes. Without a microphone or a transcriber it is unavailable, and says why. A failure
// of the transcriber (its missing model names the package that brings it) goes to the screen's error line. A
// child of the state; main thread only.
class StoryChatDictation final : public QObject {
    Q_OBJECT

public:
    // The longest recording: five minutes of speech (about 10 MB of samples); it then stops and is written out.
    static constexpr std::size_t kMaximumSamples = std::size_t(5) * 60 * 16000;

    static StoryChatDictation *install(StoryChatWorkspaceState &state);
    [[nodiscard]] static StoryChatDictation *of(const StoryChatWorkspaceState &state);

    // Why dictation cannot be used now; none when it can.
    [[nodiscard]] std::optional<QString> unavailableReason() const;
    [[nodiscard]] bool recording() const { return bool(m_input); }
    [[nodiscard]] bool transcribing() const { return m_transcribing; }
    // Starts recording, or stops and writes the words out.
    void toggle();

    // What is used (the microphone and the environment's transcriber unless set). Whether there is an input is
    // asked only when `inputAvailable` is set; else the first press finds out, and without one dictation is off.
    std::function<std::unique_ptr<SpeechInput>()> makeInput;
    std::function<bool()> inputAvailable;
    std::shared_ptr<Transcriber> transcriber;

signals:
    void changed();

private:
    explicit StoryChatDictation(StoryChatWorkspaceState &state);
    void finish();

    QPointer<StoryChatWorkspaceState> m_state;
    std::unique_ptr<SpeechInput> m_input;
    std::vector<qint16> m_samples;
    bool m_transcribing = false;
    bool m_noMicrophone = false;
};

} // namespace tessary
