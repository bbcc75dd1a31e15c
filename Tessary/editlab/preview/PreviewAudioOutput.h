#pragma once

#include "Tessary/editlab/media/MediaTime.h"

#include <memory>

namespace tessary::editlab {

class AudioMixer;

// The preview's sound: a mixer pulled by the audio device from a timeline time while the preview plays. What the
// device has played is the playback clock; an output without a device plays nothing, and the preview then keeps
// time by the steady clock.
class PreviewAudioOutput {
public:
    virtual ~PreviewAudioOutput() = default;

    // False for the null output.
    [[nodiscard]] virtual bool hasDevice() const = 0;
    // Plays `mixer` from timeline tick `from`, replacing what played before.
    virtual void start(std::shared_ptr<AudioMixer> mixer, Ticks from) = 0;
    virtual void stop() = 0;
    // Seconds of sound heard since the last start: what the device took minus what it still holds. Any thread.
    [[nodiscard]] virtual double playedSeconds() const = 0;
};

// No device (the CI machines have none): plays nothing and has played nothing.
class NullAudioOutput final : public PreviewAudioOutput {
public:
    [[nodiscard]] bool hasDevice() const override { return false; }
    void start(std::shared_ptr<AudioMixer>, Ticks) override {}
    void stop() override {}
    [[nodiscard]] double playedSeconds() const override { return 0; }
};

// The system's default audio output when there is one, else the null output.
[[nodiscard]] std::unique_ptr<PreviewAudioOutput> makeDefaultAudioOutput();

} // namespace tessary::editlab
