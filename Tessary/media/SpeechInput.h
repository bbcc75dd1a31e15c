#pragma once

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <memory>

namespace tessary {

// Speech from a sound input as 16-bit samples of one channel at the transcriber's rate. Main thread.
class SpeechInput {
public:
    using Receiver = std::function<void(const qint16 *samples, std::size_t count)>;
    virtual ~SpeechInput() = default;
    // Starts delivering samples to `receive`; false when the input could not start.
    virtual bool start(Receiver receive) = 0;
    virtual void stop() = 0;
};

// The desktop's default microphone through Qt Multimedia; none without an audio input.
[[nodiscard]] std::unique_ptr<SpeechInput> microphoneSpeechInput();

} // namespace tessary
