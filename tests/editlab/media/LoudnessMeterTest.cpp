/*
 * Drives the loudness meter with synthetic 48 kHz stereo and compares its results with hand-worked
 * values and with libebur128. Samples go in as interleaved floats, the meter closes a sub-block
 * every 4800 frames, and the integrated loudness is gated over runs of four sub-blocks. Because
 * filter and counter state lives in the meter between calls, the tests use a new meter for each
 * signal and check that splitting a signal into buffers changes nothing. The voice windows and the
 * peak envelope are held to the same rule.
 */
#include "Tessary/editlab/media/LoudnessMeasurement.h"
#include "Tessary/editlab/media/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <ebur128.h>

#include <cmath>
#include <numbers>
#include <random>

namespace tessary {
namespace {

// Interleaved stereo of `seconds` at 48 kHz: a sine per channel at the given peak amplitudes.
std::vector<float> stereoSine(double seconds, double frequency, double left, double right)
{
    // Rounded, not truncated, so that a product such as 0.39 · 48000 cannot lose a frame to
    // floating-point error; the sub-block counts below depend on it.
    const auto frames = std::size_t(std::lround(seconds * 48000));
    std::vector<float> samples(frames * 2);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double wave = std::sin(2 * std::numbers::pi * frequency * double(frame) / 48000.0);
        samples[2 * frame] = float(left * wave);
        samples[2 * frame + 1] = float(right * wave);
    }
    return samples;
}

std::optional<double> meterLoudness(const std::vector<float> &samples)
{
    LoudnessMeter meter = kWeightingFilters(2);
    meter.add(samples);
    return meter.integratedLoudness();
}

TEST(LoudnessMeter, FullScaleSineReadsZeroAndLeftOnlyMinusThree)
{
    const std::vector<float> both = stereoSine(3, 1000, 1, 1);
    LoudnessMeter meter = kWeightingFilters(2);
    meter.add(both);
    ASSERT_TRUE(meter.integratedLoudness());
    EXPECT_NEAR(*meter.integratedLoudness(), 0.0, 0.05);
    EXPECT_NEAR(20 * std::log10(meter.peak), 0.0, 0.001);

    // With one channel silent the summed power is half, and 10 · log10(0.5) is −3.01.
    const std::optional<double> left = meterLoudness(stereoSine(3, 1000, 1, 0));
    ASSERT_TRUE(left);
    EXPECT_NEAR(*left, -3.0, 0.05);
}

TEST(LoudnessMeter, NothingToMeasureGivesNoLoudness)
{
    // 0.39 s: three complete sub-blocks; the peak is measured all the same.
    LoudnessMeter shortSound = kWeightingFilters(2);
    // 18720 frames close three sub-blocks (14400 frames) and leave 4320 over; a gating block needs
    // four.
    shortSound.add(stereoSine(0.39, 1000, 0.5, 0.5));
    EXPECT_FALSE(shortSound.integratedLoudness());
    EXPECT_NEAR(shortSound.peak, 0.5, 1e-4);

    LoudnessMeter silence = kWeightingFilters(2);
    // Two seconds are long enough for gating blocks, so it is the zero energy that must give no
    // value, rather than minus infinity.
    silence.add(std::vector<float>(48000 * 2 * 2, 0.0f));
    EXPECT_FALSE(silence.integratedLoudness());
    EXPECT_EQ(silence.peak, 0.0f);

    // Below −70 LUFS everywhere: nothing passes the absolute gate.
    EXPECT_FALSE(meterLoudness(stereoSine(2, 1000, 1e-4, 1e-4)));
}

TEST(LoudnessMeter, SubBlocksCloseAtTheirLastFrameAndPartialOnesAreDropped)
{
    LoudnessMeter meter = kWeightingFilters(2);
    const std::vector<float> sound = stereoSine(1, 1000, 0.5, 0.5);
    // The length counts floats, not frames: 38398 floats are 19199 frames, that is three
    // sub-blocks and 4799 frames.
    meter.add(sound.data(), 4 * 4800 * 2 - 2); // one frame short of four sub-blocks
    EXPECT_EQ(meter.blocks.size(), 3u);
    EXPECT_EQ(meter.count, 4799);
    EXPECT_FALSE(meter.integratedLoudness());
    meter.add(sound.data(), 3); // one frame and a trailing half frame, which is ignored
    EXPECT_EQ(meter.blocks.size(), 4u);
    EXPECT_EQ(meter.count, 0);
    EXPECT_TRUE(meter.integratedLoudness());
}

TEST(LoudnessMeter, StateCarriesAcrossBuffersOfAnySize)
{
    const std::vector<float> sound = stereoSine(2.05, 997, 0.3, 0.6);
    LoudnessMeter whole = kWeightingFilters(2);
    whole.add(sound);
    LoudnessMeter pieces = kWeightingFilters(2);
    // 98400 frames in pieces of 1021 put the buffer edges at shifting places inside the
    // sub-blocks; the last piece has only 384 frames, hence the min.
    for (std::size_t at = 0; at < sound.size(); at += 2 * 1021)
        pieces.add(sound.data() + at, std::min<std::size_t>(2 * 1021, sound.size() - at));
    // Compared exactly, not within a tolerance: the buffer size must not alter even the order of
    // the additions.
    EXPECT_EQ(pieces.blocks, whole.blocks);
    EXPECT_EQ(pieces.count, whole.count);
    EXPECT_EQ(pieces.integratedLoudness(), whole.integratedLoudness());
}

TEST(LoudnessMeter, RelativeGateDropsABlockExactlyTenBelow)
{
    // Gating blocks 19b and b: their mean is 10b, so b lies exactly 10 LU below it and is dropped.
    constexpr double b = 1.0 / 1024;
    LoudnessMeter meter = kWeightingFilters(2);
    // Runs of four overlap by three: (73 + 1 + 1 + 1) / 4 = 19 and (1 + 1 + 1 + 1) / 4 = 1, in
    // units of b. A power of two for b keeps these values exact, so the tie at the gate is a real
    // one.
    meter.blocks = {73 * b, b, b, b, b};
    ASSERT_TRUE(meter.integratedLoudness());
    EXPECT_DOUBLE_EQ(*meter.integratedLoudness(), loudnessFromMeanSquare(19 * b));
    // A hair above the threshold, it counts.
    meter.blocks = {73 * b, b, b, b, b * 1.0001};
    // The second run is now 1.000025b against a threshold of about 1.000001b, so it joins the mean
    // and pulls the result down to about 10b.
    EXPECT_LT(*meter.integratedLoudness(), loudnessFromMeanSquare(19 * b));
}

TEST(LoudnessAccumulators, VoiceWindowsAndPeakEnvelopeCarryAcrossBuffers)
{
    VoiceWindows windows;
    windows.windowLength = 3;
    // The vectors fix how many windows there are: two of three frames cover frames 0 to 5.
    windows.energies.assign(2, 0.0);
    windows.frameCounts.assign(2, 0);
    windows.add({1, 1, 1, 1});       // frames 0, 1
    windows.add({0, 2, 0, 0, 0, 0}); // frames 2, 3, 4
    windows.add({3, 3, 5, 5});       // frames 5, 6: the last is past the windows
    EXPECT_EQ(windows.frameCounter, 7);
    EXPECT_EQ(windows.frameCounts, (std::vector<std::int64_t>{3, 3}));
    // A frame adds the mean of its two squared samples: (0, 2) gives (0 + 4) / 2 = 2, and (3, 3)
    // gives 9.
    EXPECT_EQ(windows.energies, (std::vector<double>{1 + 1 + 2, 0 + 0 + 9}));

    PeakEnvelope envelope;
    envelope.framesPerBucket = 2;
    envelope.add({0, 0.5f, 0, -0.25f, 0.1f}); // two frames of sound on the right only; a trailing half frame
    envelope.add({0.2f, 0, 0, 0, 0, 0.7f});   // a full bucket, then a partial one
    EXPECT_EQ(envelope.peaks, (std::vector<float>{0.5f, 0.2f}));
    // The open bucket stays out of the peaks: its one frame is held in the counter and the running
    // peak until the bucket fills.
    EXPECT_EQ(envelope.frameCounter, 1);
    EXPECT_EQ(envelope.runningPeak, 0.7f);
}

struct OracleCase {
    const char *name;
    std::vector<float> samples;
};

std::vector<float> pinkishNoise(double seconds)
{
    // A fixed seed gives the same noise on every run of one standard library; both meters get the
    // same vector in any case.
    std::mt19937 generator(7);
    std::normal_distribution<float> white(0, 0.1f);
    std::vector<float> samples(std::size_t(seconds * 48000) * 2);
    float left = 0;
    float right = 0;
    for (std::size_t index = 0; index < samples.size(); index += 2) {
        // A one-pole low-pass: 0.97 of the last value is carried over, which favours low
        // frequencies. Left and right draw separately, so the channels are uncorrelated.
        left = 0.97f * left + white(generator);
        right = 0.97f * right + white(generator);
        samples[index] = 0.1f * left;
        samples[index + 1] = 0.1f * right;
    }
    return samples;
}

std::vector<float> alternatingLevels()
{
    std::vector<float> samples;
    // Chosen for the relative gate: half the time at −23 and half at −36 average about −25.8,
    // which puts the gate near −35.8, just above the quiet seconds.
    const double quiet = std::pow(10.0, -36.0 / 20);
    const double loud = std::pow(10.0, -23.0 / 20);
    for (int segment = 0; segment < 6; ++segment) {
        const std::vector<float> piece = stereoSine(1, 1000, segment % 2 ? loud : quiet, segment % 2 ? loud : quiet);
        samples.insert(samples.end(), piece.begin(), piece.end());
    }
    return samples;
}

TEST(LoudnessMeter, AgreesWithLibebur128)
{
    const double minus23 = std::pow(10.0, -23.0 / 20);
    const OracleCase cases[] = {
        {"sine -23 dBFS", stereoSine(4, 1000, minus23, minus23)},
        {"sine -33 dBFS", stereoSine(4, 1000, minus23 / std::sqrt(10.0), minus23 / std::sqrt(10.0))},
        {"left only", stereoSine(4, 1000, minus23, 0)},
        {"low sine", stereoSine(4, 100, 0.5, 0.4)},
        {"pinkish noise", pinkishNoise(4)},
        {"alternating -36/-23", alternatingLevels()},
    };
    for (const OracleCase &oracleCase : cases) {
        SCOPED_TRACE(oracleCase.name);
        // The sample-peak flag has to be set here for the two peak queries below to work.
        ebur128_state *state = ebur128_init(2, 48000, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
        ASSERT_NE(state, nullptr);
        ebur128_add_frames_float(state, oracleCase.samples.data(), oracleCase.samples.size() / 2);
        double expected = 0;
        ebur128_loudness_global(state, &expected);
        double leftPeak = 0;
        double rightPeak = 0;
        ebur128_sample_peak(state, 0, &leftPeak);
        ebur128_sample_peak(state, 1, &rightPeak);
        // Released before the assertions, because a failing ASSERT leaves the function at once and
        // would leak the state.
        ebur128_destroy(&state);

        LoudnessMeter meter = kWeightingFilters(2);
        meter.add(oracleCase.samples);
        ASSERT_TRUE(meter.integratedLoudness());
        EXPECT_NEAR(*meter.integratedLoudness(), expected, 0.05);
        EXPECT_NEAR(meter.peak, std::max(leftPeak, rightPeak), 1e-6);
    }
}

} // namespace
} // namespace tessary
