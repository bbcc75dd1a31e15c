/*
 * Decodes synthesised tones to interleaved stereo floats at 48 kHz and checks length, pitch, level
 * and channel balance of what comes out. One helper drains a reader buffer by buffer, another
 * counts zero crossings, and the loudness and tempo tests build on the same two. Expected values
 * follow from the tone's parameters, so no stored reference sound is needed.
 */
#include "Tessary/editlab/media/AudioReader.h"
#include "Tessary/editlab/media/LoudnessMeasurement.h"
#include "Tessary/editlab/media/TempoStage.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessary {
namespace {

std::vector<float> readWhole(const QString &path)
{
    // Each successful read hands over a fresh buffer that is appended whole; the first false ends
    // the loop and whatever the buffer then holds is not used.
    AudioReader reader(path, 2);
    std::vector<float> all;
    std::vector<float> buffer;
    while (reader.read(buffer))
        all.insert(all.end(), buffer.begin(), buffer.end());
    return all;
}

// Rising zero crossings of the left channel a second: the frequency of a steady tone.
double leftFrequency(const std::vector<float> &stereo)
{
    int crossings = 0;
    // Strictly below zero, then zero or above: a sample of exactly 0 closes one crossing and
    // cannot open a second.
    for (std::size_t index = 2; index < stereo.size(); index += 2)
        if (stereo[index - 2] < 0 && stereo[index] >= 0)
            ++crossings;
    return crossings / (double(stereo.size() / 2) / 48000.0);
}

TEST(AudioReader, MonoIsDuplicatedAtUnityLikeItsStereoTwin)
{
    const std::vector<float> mono = readWhole(testmedia::tone(1000, 0.5, 48000, 1, 1));
    const std::vector<float> stereo = readWhole(testmedia::tone(1000, 0.5, 48000, 2, 1));
    ASSERT_EQ(mono.size(), stereo.size());
    ASSERT_EQ(mono.size(), 48000u * 2);
    // The tolerance rules out a centre-pan drop: at −3 dB the mono peak would be 0.354 instead of
    // 0.5.
    for (std::size_t index = 0; index < mono.size(); ++index)
        ASSERT_NEAR(mono[index], stereo[index], 1e-6) << index;
}

TEST(AudioReader, OtherRatesAreResampledTo48k)
{
    const std::vector<float> sound = readWhole(testmedia::tone(1000, 0.5, 44100, 2, 2));
    EXPECT_NEAR(double(sound.size() / 2), 96000.0, 100.0);
    EXPECT_NEAR(leftFrequency(sound), 1000.0, 5.0);
    const FileLoudness loudness = loudnessOfFile(testmedia::tone(1000, 0.5, 44100, 2, 2));
    ASSERT_TRUE(loudness.loudness);
    // A full-scale 1 kHz sine on both channels reads 0 LUFS, so at amplitude 0.5 loudness and peak
    // both come to −6.02 dB.
    EXPECT_NEAR(*loudness.loudness, 20 * std::log10(0.5), 0.1);
    EXPECT_NEAR(loudness.peakDB, 20 * std::log10(0.5), 0.1);
}

TEST(AudioReader, FileWithoutSoundMeasuresNothingWithoutError)
{
    const QString picture = testmedia::codedFrames(10, 1, false);
    AudioReader reader(picture, 2);
    EXPECT_FALSE(reader.hasAudio());
    const FileLoudness loudness = loudnessOfFile(picture);
    EXPECT_FALSE(loudness.loudness);
    EXPECT_EQ(loudness.peakDB, -std::numeric_limits<double>::infinity());

    PeakEnvelope envelope;
    AudioReader rightOnly(testmedia::tone(500, 0.25, 48000, 2, 0.5, false), 2);
    measurePeakEnvelope(rightOnly, envelope);
    EXPECT_EQ(envelope.peaks.size(), 25u); // 50 a second
}

TEST(TempoStage, SpeedTwoHalvesTheLengthAndKeepsThePitch)
{
    const std::vector<float> sound = readWhole(testmedia::tone(1000, 0.5, 48000, 2, 2));
    TempoStage tempo(2.0);
    std::vector<float> output;
    tempo.push(sound.data(), sound.size() / 2, output);
    // The stage still holds sound after the last push; without finish the tail would be missing
    // from the 48000 frames expected of 96000.
    tempo.finish(output);
    EXPECT_NEAR(double(output.size() / 2), 48000.0, 1200.0);
    // Merely playing the samples twice as fast would read 2000 Hz here.
    EXPECT_NEAR(leftFrequency(output), 1000.0, 15.0);
}

TEST(TempoStage, FactorsStayInTheFilterRangeAndBadSpeedsAreRefused)
{
    EXPECT_EQ(TempoStage::tempoFactors(0.25), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(TempoStage::tempoFactors(1.5), (std::vector<double>{1.5}));
    // 0.1 = 0.5 · 0.5 · 0.5 · 0.8: each factor at least the filter's 0.5.
    const std::vector<double> tenth = TempoStage::tempoFactors(0.1);
    ASSERT_EQ(tenth.size(), 4u);
    EXPECT_NEAR(tenth[3], 0.8, 1e-12);
    EXPECT_EQ(TempoStage::tempoFactors(250), (std::vector<double>{100, 2.5}));
    // 1000 could be factored as 100 · 10, so its refusal is a limit on the speed itself, not on
    // the factors.
    for (const double speed : {0.0, -1.0, std::nan(""), 1000.0})
        EXPECT_THROW(TempoStage{speed}, EditLabError) << speed;
}

} // namespace
} // namespace tessary
