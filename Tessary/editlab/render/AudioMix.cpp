/*
 * Turns a timeline's fades, ducking and music settings into gain envelopes, and evaluates those
 * envelopes tick by tick. For ducking, duckCurve asks audioMix for a voice-only mix, renders it
 * through AudioMixer, measures each window and hands the voiced flags to duckGains. The result has
 * one gain per window, the form audioMix takes for the music, so the curve has to exist before the
 * full mix is built.
 */
#include "Tessary/editlab/render/AudioMix.h"

#include "Tessary/editlab/media/AudioReader.h"
#include "Tessary/editlab/media/LoudnessMeasurement.h"
#include "Tessary/editlab/render/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tessary::editlab {
namespace {

constexpr Ticks kDuckWindow = ticksPerSecond / 10;
constexpr double kVoiceThreshold = 0.02;
constexpr double kDefaultDuckDB = -12;
constexpr double kMusicRampThreshold = 0.001;

// Called by fill for ticks before the ramp's end, so `to` is first reached at the end tick, as the
// held value. Halfway from 1 to 0.5 gives 0.75.
float rampValue(const GainRamp &ramp, Ticks time)
{
    if (ramp.end <= ramp.start)
        return ramp.to;
    const double fraction = double(time - ramp.start) / double(ramp.end - ramp.start);
    return float(double(ramp.from) + (double(ramp.to) - double(ramp.from)) * fraction);
}

} // namespace

float GainEnvelope::at(Ticks time) const
{
    std::vector<float> gains;
    fill(time, 1, gains);
    return gains.front();
}

void GainEnvelope::fill(Ticks from, std::size_t count, std::vector<float> &gains) const
{
    gains.assign(count, initial);
    if (ramps.isEmpty() || count == 0)
        return;
    const Ticks to = from + Ticks(count);
    // Holding: the end value of the latest ramp that ended (the later-set one on equal ends), as of `from`.
    float held = initial;
    Ticks heldEnd = std::numeric_limits<Ticks>::min();
    for (const GainRamp &ramp : ramps)
        if (ramp.end <= from && ramp.end >= heldEnd) {
            held = ramp.to;
            heldEnd = ramp.end;
        }
    // Walk the block by the ramp ends inside it; within each stretch the held value is fixed and ramps override it.
    std::vector<Ticks> cuts{from, to};
    // Ramp starts need no cut, because a running ramp simply overwrites the held value. For a
    // block from 0 to 100 with ramp ends at 40 and 100 the cuts are 0, 40 and 100.
    for (const GainRamp &ramp : ramps)
        if (ramp.end > from && ramp.end < to)
            cuts.push_back(ramp.end);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t piece = 0; piece + 1 < cuts.size(); ++piece) {
        const Ticks start = cuts[piece];
        const Ticks end = cuts[piece + 1];
        // A ramp ending exactly here is held from this tick on. This is also how a zero-length
        // ramp takes effect, as a step, since the per-tick loop below never runs for it.
        for (const GainRamp &ramp : ramps)
            if (ramp.end == start && ramp.end >= heldEnd) {
                held = ramp.to;
                heldEnd = ramp.end;
            }
        std::fill(gains.begin() + (start - from), gains.begin() + (end - from), held);
        // Ramps in the order set: a later one overwrites an earlier one where both run.
        for (const GainRamp &ramp : ramps) {
            const Ticks first = std::max(start, ramp.start);
            const Ticks last = std::min(end, ramp.end);
            for (Ticks t = first; t < last; ++t)
                gains[std::size_t(t - from)] = rampValue(ramp, t);
        }
    }
}

qsizetype duckWindowCount(Ticks duration)
{
    if (duration <= 0)
        return 0;
    return qsizetype((duration + kDuckWindow - 1) / kDuckWindow);
}

QList<double> duckGains(const QList<bool> &voiced, double duckDB)
{
    const qsizetype n = voiced.size();
    if (n == 0)
        return {};
    QList<bool> ducked(n, false);
    for (qsizetype i = 0; i < n; ++i)
        if (voiced[i])
            for (qsizetype k = std::max<qsizetype>(i - 2, 0); k <= std::min(i + 3, n - 1); ++k)
                ducked[k] = true;
    qsizetype last = -1;
    // `last` is the previous ducked window, or -1 before the first, so the stretch ahead of the
    // first voice is not bridged. Ducked windows 3 and 18 are 15 apart and the 14 between them are
    // filled; with 3 and 19 the gap stays open.
    for (qsizetype j = 0; j < n; ++j) {
        if (!ducked[j])
            continue;
        if (last >= 0 && j - last >= 2 && j - last <= 15)
            for (qsizetype k = last + 1; k < j; ++k)
                ducked[k] = true;
        last = j;
    }
    // A positive duckDB counts as 0, which makes the target 1 and both steps 0, so the curve stays
    // at 1.
    const double target = double(float(std::pow(10.0, std::min(duckDB, 0.0) / 20.0)));
    QList<double> gains;
    gains.reserve(n);
    double gain = 1.0;
    for (qsizetype m = 0; m < n; ++m) {
        const double goal = ducked[m] ? target : 1.0;
        // Dividing by 1.5 reaches the target in two windows, dividing by 10 takes about ten to
        // return. At -12 dB the target is about 0.251, so the gain goes 1, 0.501, 0.251 and later
        // climbs by about 0.075 a window.
        const double step = ducked[m] ? (1 - target) / 1.5 : (1 - target) / 10;
        gain += std::clamp(goal - gain, -step, step);
        gains.append(gain);
    }
    return gains;
}

AudioMixDescription EditRenderer::audioMix(const Timeline &timeline, const QList<double> &duckCurve,
                                           bool voiceOnly) const
{
    AudioMixDescription mix;
    // Gathered from all sounds, ahead of the voiceOnly filter, so a voice is lowered under a
    // leading sound in the same way in both kinds of mix.
    QList<TickRange> leading;
    for (const Sound &sound : timeline.sounds)
        if (sound.leads)
            leading.append(sound.range);
    std::stable_sort(leading.begin(), leading.end(),
                     [](const TickRange &a, const TickRange &b) { return a.start < b.start; });

    for (qsizetype index = 0; index < timeline.sounds.size(); ++index) {
        const Sound &sound = timeline.sounds[index];
        if (voiceOnly && !sound.voice)
            continue;
        GainEnvelope envelope;
        // Each fade gets at most half the sound, so the two cannot overlap: on a 1 s sound a 0.8 s
        // fade-in is cut to 0.5 s.
        const double half = secondsFromTicks(sound.range.duration) * 0.5;
        const double fadeIn = std::min(half, sound.fadeIn);
        const double fadeOut = std::min(half, sound.fadeOut);
        envelope.initial = fadeIn > 0 ? 0.0f : sound.gain;
        if (fadeIn > 0)
            envelope.ramps.append(
                GainRamp{sound.range.start, addTicks(sound.range.start, ticksFromSeconds(fadeIn)), 0.0f, sound.gain});
        if (fadeOut > 0)
            envelope.ramps.append(
                GainRamp{sound.range.end() - ticksFromSeconds(fadeOut), sound.range.end(), sound.gain, 0.0f});
        if (sound.duck) {
            const float lowered = sound.gain * *sound.duck;
            for (const TickRange &lead : leading) {
                const TickRange overlap = intersection(lead, sound.range);
                const double seconds = secondsFromTicks(overlap.duration);
                if (!(seconds > 0.05))
                    continue;
                // The ramps down and up share the overlap: 0.2 s gives two of 0.1 s, while above
                // 0.3 s each takes 0.15 s and the lowered gain is held between them.
                const Ticks ramp = ticksFromSeconds(std::min(seconds * 0.5, 0.15));
                envelope.ramps.append(GainRamp{overlap.start, overlap.start + ramp, sound.gain, lowered});
                envelope.ramps.append(GainRamp{overlap.end() - ramp, overlap.end(), lowered, sound.gain});
            }
        }
        mix.sounds.append(AudioMixDescription::SoundGain{index, std::move(envelope)});
    }

    if (voiceOnly || !timeline.music || !recipe().music)
        return mix;
    const EditRecipe::Music &music = *recipe().music;
    const double level = std::min(std::pow(10.0, music.gainDB.value_or(-16.0) / 20.0), 1.0);
    const double musicFadeIn = std::max(music.fadeIn.value_or(1.0), 0.0);
    const double musicFadeOut = std::max(music.fadeOut.value_or(3.0), 0.0);
    const double length = secondsFromTicks(timeline.duration);
    const qsizetype windows = duckWindowCount(timeline.duration);
    const auto volume = [&](double t, qsizetype k) {
        const double c = k >= 0 && k < duckCurve.size() ? duckCurve[k] : 1.0;
        const double a = musicFadeIn > 0 ? std::min(t / musicFadeIn, 1.0) : 1.0;
        // Windows are rounded up, so the last ramp may end after the timeline does; the clamp
        // keeps the fade-out from going negative there.
        const double b = musicFadeOut > 0 ? std::clamp((length - t) / musicFadeOut, 0.0, 1.0) : 1.0;
        return c * level * a * b;
    };
    GainEnvelope envelope;
    envelope.initial = float(volume(0, 0));
    float previous = envelope.initial;
    // Ramp i joins the volume at the start of window i to the volume at the start of window i + 1,
    // so steps in the duck curve become slopes.
    for (qsizetype i = 0; i <= std::max<qsizetype>(windows - 1, 0); ++i) {
        const float gain = float(volume(double(i + 1) * 0.1, i + 1));
        if (std::abs(gain - previous) > kMusicRampThreshold)
            envelope.ramps.append(GainRamp{Ticks(i) * kDuckWindow, Ticks(i + 1) * kDuckWindow, previous, gain});
        previous = gain;
    }
    mix.music = std::move(envelope);
    return mix;
}

QList<double> EditRenderer::duckCurve(const Timeline &timeline) const
{
    const qsizetype windows = duckWindowCount(timeline.duration);
    const QList<double> unducked(windows, 1.0);
    if (!recipe().music || windows == 0)
        return unducked;
    if (std::none_of(timeline.sounds.begin(), timeline.sounds.end(), [](const Sound &sound) { return sound.voice; }))
        return unducked;
    // The empty curve is not read, because a voice-only mix returns before the music is reached.
    // That lets audioMix be used here before a curve exists.
    AudioMixer mixer(timeline, audioMix(timeline, {}, true));
    VoiceWindows measured;
    measured.windowLength = kDuckWindow;
    measured.energies.assign(std::size_t(windows), 0.0);
    measured.frameCounts.assign(std::size_t(windows), 0);
    constexpr Ticks kBlock = ticksPerSecond;
    for (Ticks at = 0; at < timeline.duration; at += kBlock)
        measured.add(mixer.render(at, std::size_t(std::min(kBlock, timeline.duration - at))));
    QList<bool> voiced(windows, false);
    for (qsizetype k = 0; k < windows; ++k) {
        const std::int64_t frames = measured.frameCounts[std::size_t(k)];
        // The frame count is tested first so that a window without samples is not divided by zero;
        // it counts as unvoiced.
        voiced[k] = frames >= 1 && std::sqrt(measured.energies[std::size_t(k)] / double(frames)) > kVoiceThreshold;
    }
    return duckGains(voiced, recipe().music->duckDB.value_or(kDefaultDuckDB));
}

} // namespace tessary::editlab
