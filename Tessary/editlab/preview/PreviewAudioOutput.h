#pragma once

#include "Tessary/editlab/media/MediaTime.h"

#include <QAudioFormat>
#include <QIODevice>

#include <atomic>
#include <memory>

class QAudioSink;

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

// The mix as an audio device pulls it, on the device's thread, from a timeline time on: 48 kHz stereo, float or
// 16-bit (clipped). Past the film's end, and for a sound that cannot be read, it gives silence: a device that reads
// nothing would stop. Counts the frames handed out and, with its sink, those the sink still holds.
class PreviewSoundDevice final : public QIODevice {
public:
    PreviewSoundDevice(QAudioFormat format, std::atomic<qint64> &handed, std::atomic<qint64> &held);
    ~PreviewSoundDevice() override;

    void setSink(QAudioSink *sink) { m_sink = sink; }
    // Plays `mixer` from timeline time `from` on, in place of what it played.
    void playFrom(std::shared_ptr<AudioMixer> mixer, Ticks from);
    [[nodiscard]] bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QAudioFormat m_format;
    std::atomic<qint64> &m_handed;
    std::atomic<qint64> &m_held;
    QAudioSink *m_sink = nullptr;
    std::shared_ptr<AudioMixer> m_mixer;
    Ticks m_position = 0;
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
