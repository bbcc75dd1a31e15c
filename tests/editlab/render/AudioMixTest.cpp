// The audio mix: duck gains, sound and music envelopes, the duck curve found in the voices, and the mixer's
// samples from generated tones.
#include "Tessary/editlab/media/AudioReader.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/render/AudioMix.h"
#include "Tessary/editlab/render/AudioMixer.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessary::editlab {
namespace {

using Sound = EditRenderer::Sound;

// Follows the sound of an edit from numbers to samples. duckGains turns voiced windows into a gain
// curve, duckCurve finds those windows in the decoded voices, audioMix turns a timeline and a
// curve into gain envelopes, and AudioMixer applies the envelopes to decoded audio. The timelines
// are built by hand with the helpers below, and the mixer's output is compared with the same tones
// decoded directly. Times are in ticks and one tick is one audio frame, so a time also serves as a
// frame count; samples are interleaved in pairs, which is why indexes are doubled.
Ticks at(double seconds)
{
    return ticksFromSeconds(seconds);
}

// The source range starts at 0 and is as long as the timeline range, which fits normal speed. A
// test that sets another speed has to set the source range as well.
Sound soundOf(const QString &file, double start, double length, float gain = 1)
{
    Sound sound;
    sound.file = file;
    sound.range = TickRange{at(start), at(length)};
    sound.sourceRange = TickRange{0, at(length)};
    sound.gain = gain;
    return sound;
}

// The music settings live in the recipe, while the bed that is heard lives on the timeline. Tests
// set the two separately, so one can be present without the other.
EditRenderer rendererWithMusic(std::optional<EditRecipe::Music> music)
{
    EditRecipe recipe;
    recipe.music = std::move(music);
    return EditRenderer(recipe, QString());
}

// A value left as nullopt stays unset in the recipe, and the renderer then uses its default.
EditRecipe::Music musicOf(std::optional<double> gainDB, std::optional<double> fadeIn, std::optional<double> fadeOut)
{
    EditRecipe::Music music;
    music.file = QStringLiteral("bed.wav");
    music.gainDB = gainDB;
    music.fadeIn = fadeIn;
    music.fadeOut = fadeOut;
    return music;
}

// The reader hands out the file in pieces until read returns false. The joined samples are the
// reference for the mixer's output, frame by frame.
std::vector<float> decodedMix(const QString &file)
{
    AudioReader reader(file, 1);
    std::vector<float> all;
    std::vector<float> buffer;
    while (reader.read(buffer))
        all.insert(all.end(), buffer.begin(), buffer.end());
    return all;
}

// One flag stands for one window of the duck curve; the listed indexes must be below count.
QList<bool> flagsAt(qsizetype count, std::initializer_list<qsizetype> voiced)
{
    QList<bool> flags(count, false);
    for (const qsizetype index : voiced)
        flags[index] = true;
    return flags;
}

// A single voiced window lowers more than itself: the ducked stretch begins two windows before it
// and ends three after it, here 2 to 7.
TEST(DuckGains, TheWorkedExampleAtMinus12dB)
{
    // The floor is 10^(-12/20) = 0.251189. The way down covers two thirds of the distance in one
    // window, 1 - 0.748811 * 2/3 = 0.500792, and reaches the floor in the next.
    const QList<double> gains = duckGains(flagsAt(22, {4}), -12);
    ASSERT_EQ(gains.size(), 22);
    EXPECT_EQ(gains[0], 1.0);
    EXPECT_EQ(gains[1], 1.0);
    EXPECT_NEAR(gains[2], 0.500792, 1e-6);
    for (int window = 3; window <= 7; ++window)
        EXPECT_NEAR(gains[window], 0.251189, 1e-6) << window;
    // The way up takes ten equal steps of 0.748811 / 10 = 0.074881, from window 8 until window 17
    // is back at 1.
    for (int window = 8; window < 17; ++window)
        EXPECT_NEAR(gains[window] - gains[window - 1], 0.074881, 1e-6) << window;
    EXPECT_NEAR(gains[16], 0.925119, 1e-6);
    EXPECT_DOUBLE_EQ(gains[17], 1.0);
    EXPECT_DOUBLE_EQ(gains[21], 1.0);
}

TEST(DuckGains, BridgesEdgesAndLimits)
{
    // The floor passes through float before it is a double. Without the same rounding here the
    // comparisons to double precision would fail.
    const double target = double(float(std::pow(10.0, -12.0 / 20)));
    // Ducked 0…3 and then from window j: 14 unducked windows between them merge, 15 stay apart.
    EXPECT_DOUBLE_EQ(duckGains(flagsAt(30, {0, 20}), -12)[10], target);
    // Here the gap is windows 4 to 18. The gain climbs from window 4, so window 10 is seven steps
    // up, at about 0.775, before it goes down again for the second voice.
    EXPECT_GT(duckGains(flagsAt(30, {0, 21}), -12)[10], target);
    // A voiced first window ducks from the very first window; a voiced last one from two before it.
    const QList<double> first = duckGains(flagsAt(10, {0}), -12);
    // The two windows of lead do not exist here, but the gain still comes down from 1 and does not
    // start at the floor.
    EXPECT_NEAR(first[0], 0.500792, 1e-6);
    EXPECT_DOUBLE_EQ(first[3], target);
    const QList<double> last = duckGains(flagsAt(10, {9}), -12);
    // Window 9 is voiced, so the stretch begins at 7 and window 6 is still untouched. The three
    // windows after the voice are cut off by the end of the list.
    EXPECT_DOUBLE_EQ(last[6], 1.0);
    EXPECT_NEAR(last[7], 0.500792, 1e-6);
    EXPECT_DOUBLE_EQ(last[9], target);
    // Above 0 dB counts as 0: nothing moves.
    EXPECT_EQ(duckGains(flagsAt(8, {2, 5}), 6), QList<double>(8, 1.0));
    EXPECT_TRUE(duckGains({}, -12).isEmpty());
    EXPECT_EQ(duckWindowCount(0), 0);
    // Windows are 0.1 s long and a started one counts whole: 2.01 s gives 20 full windows and one
    // more.
    EXPECT_EQ(duckWindowCount(at(2.01)), 21);
}

// An envelope is its initial gain until the first ramp begins. Inside a ramp the gain is
// interpolated, and after it the end value is held until another ramp starts.
TEST(GainEnvelopes, HoldTheLatestEndedRampAndLetTheLaterSetWin)
{
    GainEnvelope envelope;
    envelope.initial = 0.25f;
    // The first two ramps overlap from 150 to 200, where the later one wins. The third jumps to 1
    // at its start, whatever gain was held before.
    envelope.ramps = {GainRamp{100, 200, 0, 1}, GainRamp{150, 250, 0.5f, 0.5f}, GainRamp{400, 500, 1, 0}};
    struct Case {
        Ticks time;
        float gain;
    };
    // At 120 the first ramp is a fifth done, 0.2. From 250 the second ramp's 0.5 is held, not the
    // 1 the first one would have ended on. At 450 the third is half way from 1 to 0.
    const Case cases[] = {{0, 0.25f}, {99, 0.25f}, {100, 0}, {120, 0.2f}, {150, 0.5f}, {249, 0.5f},
                          {250, 0.5f}, {399, 0.5f}, {450, 0.5f}, {500, 0}, {9999, 0}};
    for (const Case &c : cases)
        EXPECT_NEAR(envelope.at(c.time), c.gain, 1e-7) << c.time;
    // A block agrees with single reads.
    std::vector<float> block;
    // The block starts ten ticks before the first ramp, and the comparison is exact, so filling a
    // block and reading one time must round alike.
    envelope.fill(90, 420, block);
    for (std::size_t i = 0; i < block.size(); ++i)
        ASSERT_EQ(block[i], envelope.at(90 + Ticks(i))) << i;
}

// Five sounds show one rule each, and the envelopes are compared as exact lists of ramps, so an
// additional ramp without audible effect would also fail.
TEST(SoundEnvelopes, FadesCappedAtHalfAndDuckUnderRamps)
{
    const EditRenderer renderer = rendererWithMusic(std::nullopt);
    EditRenderer::Timeline timeline;
    Sound shortSound = soundOf(QStringLiteral("a.wav"), 1, 2, 0.8f);
    // The sound is 2 s long, so a fade-in of 5 s is capped at 1 s and ends at 2 s on the timeline.
    shortSound.fadeIn = 5;
    Sound ducking = soundOf(QStringLiteral("b.wav"), 0, 4);
    ducking.duck = 0.5f;
    // This voice overlaps the ducking sound from 3.8 to 4 s. A ramp normally takes 0.15 s, but two
    // of them do not fit into 0.2 s, so each gets half.
    Sound voice = soundOf(QStringLiteral("c.wav"), 3.8, 1.2);
    voice.leads = true;
    voice.voice = true;
    // It leads without being a voice, which matters for the mix of voices further down.
    Sound brief = soundOf(QStringLiteral("d.wav"), 3.95, 1);
    brief.leads = true;
    Sound selfLeading = soundOf(QStringLiteral("e.wav"), 6, 2, 0.5f);
    selfLeading.duck = 0.25f;
    selfLeading.leads = true;
    timeline.sounds = {shortSound, ducking, voice, brief, selfLeading};
    timeline.duration = at(8);

    const AudioMixDescription mix = renderer.audioMix(timeline, {}, false);
    ASSERT_EQ(mix.sounds.size(), 5);
    EXPECT_FALSE(mix.music);
    EXPECT_EQ(mix.sounds[0].envelope,
              (GainEnvelope{0, {GainRamp{at(1), at(2), 0, 0.8f}}}));
    // 0.2 s under the voice: down over 0.1 s and straight back; the 0.05 s under the brief sound is ignored.
    EXPECT_EQ(mix.sounds[1].envelope,
              (GainEnvelope{1, {GainRamp{at(3.8), at(3.9), 1, 0.5f}, GainRamp{at(3.9), at(4), 0.5f, 1}}}));
    // The voice has neither a fade nor a duck of its own, so its gain stays constant without
    // ramps.
    EXPECT_EQ(mix.sounds[2].envelope, (GainEnvelope{1, {}}));
    // A ducking sound that leads lowers itself over its whole range.
    EXPECT_EQ(mix.sounds[4].envelope, (GainEnvelope{0.5f, {GainRamp{at(6), at(6.15), 0.5f, 0.125f},
                                                          GainRamp{at(7.85), at(8), 0.125f, 0.5f}}}));

    // With the last argument true only sounds marked as voices remain; leading others is not
    // enough. The entry keeps its index into the timeline's sounds, 2, so it still finds its file
    // after the others are dropped.
    const AudioMixDescription voices = renderer.audioMix(timeline, {}, true);
    ASSERT_EQ(voices.sounds.size(), 1);
    EXPECT_EQ(voices.sounds[0].sound, 2);
}

// The music's gain is its level times both fades times the duck curve, taken every 0.1 s.
// Neighbouring values that are equal produce no ramp.
TEST(MusicEnvelopes, LevelFadesAndRampsOnlyWhereTheCurveMoves)
{
    EditRenderer::Timeline timeline;
    timeline.duration = at(3);
    timeline.music = EditRenderer::MusicBed{QStringLiteral("bed.wav"), 0, {TickRange{0, at(3)}}};

    // A steady bed: no ramps, its time-zero volume all along; fade-out 0 is off and a negative one counts as 0.
    for (const double fadeOut : {0.0, -2.0}) {
        const AudioMixDescription steady =
            rendererWithMusic(musicOf(-6, 0, fadeOut)).audioMix(timeline, {}, false);
        ASSERT_TRUE(steady.music);
        // -6 dB is 10^(-6/20) = 0.501187.
        EXPECT_NEAR(steady.music->initial, 0.501187, 1e-6);
        EXPECT_TRUE(steady.music->ramps.isEmpty());
    }
    // Above 0 dB plays at 1.0.
    EXPECT_EQ(rendererWithMusic(musicOf(3, 0, 0)).audioMix(timeline, {}, false).music->initial, 1.0f);

    // Defaults: −16 dB, fade-in 1 s (silent at zero), fade-out 3 s; ten windows of fade-in ramps first.
    const AudioMixDescription faded = rendererWithMusic(musicOf({}, {}, {})).audioMix(timeline, {}, false);
    ASSERT_TRUE(faded.music);
    EXPECT_EQ(faded.music->initial, 0.0f);
    ASSERT_GE(faded.music->ramps.size(), 1);
    EXPECT_EQ(faded.music->ramps[0].start, 0);
    EXPECT_EQ(faded.music->ramps[0].end, at(0.1));
    // The level of -16 dB is 0.158489. At 0.1 s the fade-in stands at 0.1, and the 3 s fade-out,
    // which fills the whole film, is already at 2.9/3. Together they give about 0.01532.
    EXPECT_NEAR(faded.music->ramps[0].to, 0.15848932 * 0.1 * (2.9 / 3), 1e-7);

    // The duck curve lowers the bed window by window; a curve shorter than the film counts 1 after its end.
    const QList<double> curve{1, 1, 0.5, 0.5, 0.5};
    const AudioMixDescription ducked = rendererWithMusic(musicOf(0, 0, 0)).audioMix(timeline, curve, false);
    // Value i of the curve applies at i times 0.1 s. The fall from 1 to 0.5 therefore lies between
    // 0.1 and 0.2 s, and the return between the last value at 0.4 s and the implied 1 at 0.5 s.
    EXPECT_EQ(ducked.music->ramps,
              (QList<GainRamp>{GainRamp{at(0.1), at(0.2), 1, 0.5f}, GainRamp{at(0.4), at(0.5), 0.5f, 1}}));
    // The speech export's mix: no music at all.
    EXPECT_FALSE(rendererWithMusic(musicOf(0, 0, 0)).audioMix(timeline, curve, true).music);
}

// The files named here do not exist, so opening one would throw, as the last check shows. The
// curves before it come back without an error because no file was needed.
TEST(DuckCurve, WithoutMusicOrVoicesNothingIsDecoded)
{
    EditRenderer::Timeline timeline;
    timeline.duration = at(1.05);
    Sound voice = soundOf(QStringLiteral("/nonexistent/voice.wav"), 0, 1);
    voice.voice = true;
    timeline.sounds = {voice};
    // No music means nothing to lower. The curve still has its full length, 11 windows for 1.05 s,
    // all at 1.
    EXPECT_EQ(rendererWithMusic(std::nullopt).duckCurve(timeline), QList<double>(11, 1.0));
    timeline.sounds = {soundOf(QStringLiteral("/nonexistent/sfx.wav"), 0, 1)};
    // The sound is not marked as a voice, so it is not listened to even though there is music.
    EXPECT_EQ(rendererWithMusic(musicOf({}, {}, {})).duckCurve(timeline), QList<double>(11, 1.0));
    timeline.duration = 0;
    EXPECT_TRUE(rendererWithMusic(musicOf({}, {}, {})).duckCurve(timeline).isEmpty());
    // A voice that cannot be read fails the curve.
    timeline.duration = at(1);
    timeline.sounds = {voice};
    EXPECT_THROW((void)rendererWithMusic(musicOf({}, {}, {})).duckCurve(timeline), EditLabError);
}

TEST(DuckCurve, ListensToTheVoiceAfterItsGainWithTheMusicLaneMuted)
{
    const QString speech = testmedia::tone(300, 0.5, 48000, 1, 1);
    ASSERT_FALSE(speech.isEmpty());
    EditRenderer::Timeline timeline;
    timeline.duration = at(3);
    // No music bed on the timeline (its lane muted), but the recipe has music: the curve is still found.
    Sound voice = soundOf(speech, 1, 1);
    voice.voice = true;
    timeline.sounds = {voice};
    const EditRenderer renderer = rendererWithMusic(musicOf({}, -12, {}));
    const QList<double> curve = renderer.duckCurve(timeline);
    ASSERT_EQ(curve.size(), 30);
    // Voiced 10…19, widened to 8…22.
    EXPECT_DOUBLE_EQ(curve[7], 1.0);
    EXPECT_NEAR(curve[8], 0.500792, 1e-6);
    EXPECT_NEAR(curve[12], 0.251189, 1e-6);
    // Window 23 is the first after the ducked stretch and stands one release step above the floor.
    EXPECT_NEAR(curve[23], 0.251189 + 0.074881, 1e-6);

    // The same voice at a hundredth of its level stays under the threshold.
    timeline.sounds[0].gain = 0.01f;
    // The gain counts before the threshold: the tone's amplitude of 0.5 becomes 0.005, too quiet
    // to be taken for speech.
    EXPECT_EQ(renderer.duckCurve(timeline), QList<double>(30, 1.0));
}

TEST(AudioMixerSamples, GainSpeedAndOpenReaders)
{
    const QString file = testmedia::tone(440, 0.5, 48000, 2, 2);
    ASSERT_FALSE(file.isEmpty());
    const std::vector<float> source = decodedMix(file);

    // −6 dB adds half the amplitude, sample for sample.
    EditRenderer::Timeline timeline;
    timeline.duration = at(2);
    const float half = float(std::pow(10.0, -6.0 / 20));
    timeline.sounds = {soundOf(file, 0.5, 1, half)};
    const EditRenderer renderer = rendererWithMusic(std::nullopt);
    AudioMixer mixer(timeline, renderer.audioMix(timeline, {}, false));
    // The first argument is the start time and the second a number of frames, with two samples for
    // each frame.
    const std::vector<float> mixed = mixer.render(0, std::size_t(at(2)));
    ASSERT_EQ(mixed.size(), std::size_t(at(2)) * 2);
    EXPECT_EQ(mixed[std::size_t(at(0.25)) * 2], 0.0f);
    // The sound begins at 0.5 s, so timeline time t reads the source at t - 0.5. The added 1 picks
    // the second channel; the silence checks around it read the first.
    for (const double t : {0.5, 0.7, 1.2, 1.49})
        EXPECT_NEAR(mixed[std::size_t(at(t)) * 2 + 1], source[std::size_t(at(t - 0.5)) * 2 + 1] * half, 1e-7) << t;
    // The end of a range is exclusive: at 1.5 s the sound is already silent, and its reader is
    // closed once the block has passed that point.
    EXPECT_EQ(mixed[std::size_t(at(1.5)) * 2], 0.0f);
    EXPECT_EQ(mixer.openReaders(), 0);

    // Speed 2: the 2 s tone in 1 s, still at 440 Hz.
    Sound fast = soundOf(file, 0, 1);
    // The source range must cover 2 s, the timeline length times the speed.
    fast.sourceRange = TickRange{0, at(2)};
    fast.speed = 2;
    timeline.sounds = {fast};
    AudioMixer fastMixer(timeline, renderer.audioMix(timeline, {}, false));
    const std::vector<float> played = fastMixer.render(0, std::size_t(at(0.5)));
    // The block stops half way through the sound, so the reader has to stay open for the next one.
    EXPECT_EQ(fastMixer.openReaders(), 1);
    const std::vector<float> rest = fastMixer.render(at(0.5), std::size_t(at(1)));
    EXPECT_EQ(fastMixer.openReaders(), 0);
    int crossings = 0;
    // Sign changes in the first channel give the pitch. Playing the samples twice as fast without
    // keeping the pitch would give 880 Hz and about 704 crossings.
    for (std::size_t frame = std::size_t(at(0.1)); frame < std::size_t(at(0.5)); ++frame)
        if ((played[(frame - 1) * 2] < 0) != (played[frame * 2] < 0))
            ++crossings;
    // 440 Hz crosses zero 352 times in 0.4 s.
    EXPECT_NEAR(crossings, 352, 4);
    // This block began at 0.5 s, so its second half is 1 to 1.5 s on the timeline, after the sound
    // has ended.
    for (std::size_t frame = std::size_t(at(0.5)); frame < std::size_t(at(1)); ++frame)
        ASSERT_EQ(rest[frame * 2], 0.0f) << frame;
}

// A mixer started in the middle must arrive at the state of one that played from zero, in the
// stretched sound, the repeated bed and the envelopes.
TEST(AudioMixerSamples, AMixFromASeekEqualsTheSameStretchFromZero)
{
    const QString clip = testmedia::tone(330, 0.4, 44100, 1, 6);
    const QString cue = testmedia::tone(550, 0.3, 48000, 2, 4);
    const QString bed = testmedia::tone(220, 0.5, 48000, 2, 3);
    ASSERT_FALSE(clip.isEmpty() || cue.isEmpty() || bed.isEmpty());
    EditRenderer::Timeline timeline;
    timeline.duration = at(10);
    Sound clipSound = soundOf(clip, 0, 6);
    clipSound.fadeOut = 1;
    Sound stretched = soundOf(cue, 5, 2.5, 0.7f);
    // 2.5 s on the timeline at speed 1.5 use 3.75 s of the source, here starting half a second
    // into the file.
    stretched.sourceRange = TickRange{at(0.5), at(3.75)};
    stretched.speed = 1.5;
    stretched.fadeIn = 0.5;
    timeline.sounds = {clipSound, stretched};
    // The 3 s bed is laid four times to fill the 10 s, and the last pass is cut to 1 s.
    timeline.music = EditRenderer::MusicBed{bed, 0, {TickRange{0, at(3)}, TickRange{at(3), at(3)},
                                                    TickRange{at(6), at(3)}, TickRange{at(9), at(1)}}};
    const EditRenderer renderer = rendererWithMusic(musicOf(-6, 1, 2));
    const AudioMixDescription mix = renderer.audioMix(timeline, {}, false);

    AudioMixer fromStart(timeline, mix);
    std::vector<float> whole;
    for (Ticks block = 0; block < at(10); block += 4096) {
        // The final block is shortened so that the whole mix is exactly 10 s long.
        const std::vector<float> part = fromStart.render(block, std::size_t(std::min<Ticks>(4096, at(10) - block)));
        whole.insert(whole.end(), part.begin(), part.end());
    }
    AudioMixer fromSeek(timeline, mix);
    // The stretch from 7.3 to 8.8 s begins inside the last 0.2 s of the stretched sound and inside
    // the bed's third pass, and it runs into the music's fade-out, which starts at 8 s.
    const std::vector<float> seeked = fromSeek.render(at(7.3), std::size_t(at(1.5)));
    const std::size_t offset = std::size_t(at(7.3)) * 2;
    double worst = 0;
    for (std::size_t i = 0; i < seeked.size(); ++i)
        worst = std::max(worst, double(std::abs(seeked[i] - whole[offset + i])));
    EXPECT_LE(worst, 1e-6);
    // Two silent mixes would also be equal, so some sound is required. Two moments are read
    // because a tone can be at a zero crossing at one of them.
    EXPECT_GT(std::abs(seeked[std::size_t(at(0.2)) * 2]) + std::abs(seeked[std::size_t(at(0.21)) * 2]), 0.0f);
}

// Two sounds share the second from 1 to 2 s, and the mixer adds them, each under its own linear
// fade.
TEST(AudioMixerSamples, OverlappingClipSoundsFadeAcrossATransition)
{
    const QString first = testmedia::tone(300, 0.5, 48000, 2, 2);
    const QString second = testmedia::tone(500, 0.5, 48000, 2, 2);
    ASSERT_FALSE(first.isEmpty() || second.isEmpty());
    EditRenderer::Timeline timeline;
    timeline.duration = at(3);
    Sound outgoing = soundOf(first, 0, 2);
    // One second is just half of each 2 s sound, so the cap on fades leaves both whole and they
    // cover the overlap exactly.
    outgoing.fadeOut = 1;
    Sound incoming = soundOf(second, 1, 2);
    incoming.fadeIn = 1;
    timeline.sounds = {outgoing, incoming};
    AudioMixer mixer(timeline, rendererWithMusic(std::nullopt).audioMix(timeline, {}, false));
    const std::vector<float> mixed = mixer.render(0, std::size_t(at(3)));
    const std::vector<float> a = decodedMix(first);
    const std::vector<float> b = decodedMix(second);
    for (const double t : {1.25, 1.5, 1.75}) {
        const std::size_t frame = std::size_t(at(t));
        const double out = (2 - t);
        const double in = (t - 1);
        // The gains add up to 1: at 1.25 s it is 0.75 of the first and 0.25 of the second. The
        // second file is read from its own beginning, one second behind the timeline.
        EXPECT_NEAR(mixed[frame * 2], a[frame * 2] * out + b[(frame - std::size_t(at(1))) * 2] * in, 1e-6) << t;
    }
}

} // namespace
} // namespace tessary::editlab
