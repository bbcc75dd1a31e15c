// The sound the audio device pulls: the mix as float or as clipped 16-bit samples from a timeline time, silence
// past the end and for a sound that cannot be read, and the frames handed out that the playback clock counts.

#include "Tessary/editlab/preview/PreviewAudioOutput.h"
#include "Tessary/editlab/render/AudioMixer.h"

#include "tests/editlab/support/TestMediaKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessary::editlab {
namespace {

// One second of the file as the film's only sound, at `gain`.
std::shared_ptr<AudioMixer> oneSound(const QString &file, float gain)
{
    EditRenderer::Timeline timeline;
    EditRenderer::Sound sound;
    sound.file = file;
    sound.range = TickRange{0, ticksPerSecond};
    sound.sourceRange = sound.range;
    timeline.sounds = {sound};
    timeline.duration = ticksPerSecond;
    AudioMixDescription mix;
    mix.sounds = {AudioMixDescription::SoundGain{0, GainEnvelope{gain, {}}}};
    return std::make_shared<AudioMixer>(timeline, mix);
}

QAudioFormat deviceFormat(QAudioFormat::SampleFormat sample)
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleFormat(sample);
    return format;
}

template<typename Sample>
std::vector<Sample> pull(PreviewSoundDevice &device, qint64 frames)
{
    std::vector<Sample> samples(std::size_t(frames) * 2);
    const qint64 read = device.read(reinterpret_cast<char *>(samples.data()), qint64(samples.size() * sizeof(Sample)));
    samples.resize(std::size_t(std::max<qint64>(0, read)) / sizeof(Sample));
    return samples;
}

template<typename Sample>
double peakOf(const std::vector<Sample> &samples)
{
    double peak = 0;
    for (const Sample sample : samples)
        peak = std::max(peak, std::abs(double(sample)));
    return peak;
}

TEST(PreviewSound, TheDevicePullsTheMixAsFloatOrClippedShortsAndSilenceWhereThereIsNone)
{
    const QString tone = testmedia::tone(440, 0.5, 48000, 2, 1.0);
    ASSERT_FALSE(tone.isEmpty());
    std::atomic<qint64> handed{0};
    std::atomic<qint64> held{0};

    PreviewSoundDevice floats(deviceFormat(QAudioFormat::Float), handed, held);
    floats.playFrom(oneSound(tone, 4), 0);
    ASSERT_TRUE(floats.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    const std::vector<float> loud = pull<float>(floats, 960);
    ASSERT_EQ(loud.size(), 1920u);
    EXPECT_NEAR(peakOf(loud), 2.0, 0.01);
    EXPECT_EQ(handed.load(), 960);
    // Larger asks are served a tenth of a second at a time.
    EXPECT_EQ(pull<float>(floats, 48000).size(), 9600u);
    EXPECT_EQ(handed.load(), 960 + 4800);

    PreviewSoundDevice shorts(deviceFormat(QAudioFormat::Int16), handed, held);
    shorts.playFrom(oneSound(tone, 1), 0);
    ASSERT_TRUE(shorts.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    EXPECT_NEAR(peakOf(pull<qint16>(shorts, 960)), 0.5 * 32767, 40);
    shorts.playFrom(oneSound(tone, 4), 0);
    EXPECT_EQ(peakOf(pull<qint16>(shorts, 960)), 32767);

    // Past the film's end, and for a file that cannot be read: silence, never an end of data.
    struct Case {
        QString file;
        Ticks from;
    };
    for (const Case &c : {Case{tone, 2 * ticksPerSecond}, Case{QStringLiteral("/nowhere/gone.wav"), 0}}) {
        SCOPED_TRACE(c.file.toStdString());
        floats.playFrom(oneSound(c.file, 1), c.from);
        const std::vector<float> quiet = pull<float>(floats, 480);
        EXPECT_EQ(quiet.size(), 960u);
        EXPECT_EQ(peakOf(quiet), 0);
    }
}

} // namespace
} // namespace tessary::editlab
