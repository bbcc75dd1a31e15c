#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace tessary::editlab {

// The microphone as a stream of sound samples: 48 kHz mono, as 32-bit floats in −1…1 whatever the device delivers.
// The voice recorder reads it; tests give it a fake. Main thread.
class PcmSource {
public:
    static constexpr int sampleRate = 48000;

    enum class Failure {
        noDevice,   // there is no audio input
        notStarted, // the input refused to start
    };
    // Receives each block of samples as it arrives.
    using Receiver = std::function<void(const float *samples, std::size_t count)>;

    virtual ~PcmSource() = default;

    // Opens the default input. `receive` gets the samples and `failed` a device error after the start, both on the
    // main thread, until `stop`. Returns why it could not start, or none.
    virtual std::optional<Failure> start(Receiver receive, std::function<void()> failed) = 0;
    // Closes the input; nothing arrives after this.
    virtual void stop() = 0;
};

} // namespace tessary::editlab
