/*
 * Lays a recipe out in time: which part of which file is seen and heard when, in ticks.
 * TimelineBuild resolves the main segments first, derives the transition overlaps from their
 * lengths and lays them in a row; that fixes the film's duration, and layers, cues and music are
 * then cut to it. Source spans and timeline spans are kept apart, with the speed converting one
 * into the other. The synchronous buildTimeline uses the media access it is given, while the
 * coroutine runs it on a worker thread and hands errors back to the awaiting caller.
 */
#include "Tessary/editlab/render/EditRenderer.h"

#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/recipe/EditLabLanes.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/recipe/EditLabMediaPaths.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editlab/recipe/EditRecipePlacing.h"
#include "Tessary/editlab/render/TimelineMedia.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tessary::editlab {

namespace {

using Timeline = EditRenderer::Timeline;
using Visual = EditRenderer::Visual;
using Sound = EditRenderer::Sound;

// Stills without a span of their own last 3 s on the main track and 5 s as a layer.
constexpr double kStillSegmentEnd = 3.0;
constexpr double kShortestStill = 0.1;
constexpr double kStillLayerLength = 5.0;
constexpr double kDefaultTransition = 0.5;
// A linear factor, not decibels: addSound turns gainDB into a factor and caps it here, which is
// reached at about +12 dB.
constexpr float kLoudestGain = 4.0f;
// A cue must keep more than this of its file to be heard; the music bed may leave this much of the end uncovered.
constexpr Ticks kShortestSpan = 480;
// Music must be longer than this to loop.
constexpr Ticks kShortestLoop = 24000;

// A value in ticks rounded half away from zero; NaN is 0 and values beyond the range saturate.
Ticks roundedTicks(double ticks)
{
    return ticksFromSeconds(ticks / double(ticksPerSecond));
}

// A span played at `speed` lasts its length ÷ speed on the timeline.
Ticks scaledDuration(Ticks duration, double speed)
{
    if (speed == 1.0)
        return duration;
    return roundedTicks(double(duration) * (1.0 / speed));
}

// Saturates instead of wrapping. a − b can only overflow when the signs differ, so a negative b
// means the true result is too large and the maximum is returned; otherwise it is too small and
// the minimum is.
Ticks subtractTicks(Ticks a, Ticks b)
{
    Ticks difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<Ticks>::max() : std::numeric_limits<Ticks>::min();
    return difference;
}

// An optional start in seconds: absent, negative or not a number counts as 0.
double startOrZero(const std::optional<double> &start)
{
    return start && *start > 0 ? *start : 0.0;
}

double fadeOrZero(const std::optional<double> &fade)
{
    return fade && *fade > 0 ? *fade : 0.0;
}

EditLabError mediaError(const char *key, const QString &file)
{
    return EditLabError::media(EditLabTexts::format(QString::fromUtf8(key), {file}));
}

// One timeline build: the main track, then the layers, the cues and the music bed.
class TimelineBuild {
public:
    TimelineBuild(const EditRenderer &renderer, TimelineMedia &media)
        : m_renderer(renderer), m_recipe(renderer.recipe()), m_media(media)
    {
    }

    // The order matters: layMainTrack sets m_timeline.duration, which the other three steps cut
    // against, and it reads the last segment, hence the check for an empty recipe. The timeline is
    // moved out at the end, so a build runs once.
    Timeline run()
    {
        if (m_recipe.segments.isEmpty())
            throw EditLabError::media(QStringLiteral("The recipe has no segments."));
        layMainTrack();
        layLayers();
        layCues();
        layMusic();
        return std::move(m_timeline);
    }

private:
    struct Source {
        Visual visual;
        MediaFacts facts;
    };

    Source resolveSource(const EditRecipe::Segment &segment)
    {
        Source source;
        source.visual.file = m_renderer.resolve(segment.file);
        // With start 1 and no end a still lasts 3 − 1 = 2 s; with start 2.95 the 0.05 s left
        // become 0.1 s. The comparison is written so that a NaN length also ends at the lower
        // limit.
        const auto stillLength = [&segment] {
            const double length = segment.end.value_or(kStillSegmentEnd) - segment.start.value_or(0);
            return length >= kShortestStill ? length : kShortestStill;
        };
        if (leftOut(source.visual.file)) {
            // A file that is not there keeps its place: a gap of its length, where the film's background shows.
            const double length = isStillImagePath(segment.file)
                ? stillLength()
                : EditRecipe::clipLength(segment, missingMediaLength(m_recipe, segment.file)).value_or(kShortestStill);
            QImage gap(1, 1, QImage::Format_ARGB32_Premultiplied);
            gap.fill(Qt::transparent);
            source.visual.sourceRange = TickRange{0, ticksFromSeconds(std::max(length, kShortestStill))};
            source.visual.size = gap.size();
            source.visual.still = std::move(gap);
            return source;
        }
        if (isStillImagePath(segment.file)) {
            std::optional<QImage> image = m_media.still(source.visual.file);
            if (!image)
                throw mediaError("Cannot read %@.", segment.file);
            source.visual.sourceRange = TickRange{0, ticksFromSeconds(stillLength())};
            source.visual.size = image->size();
            source.visual.still = std::move(*image);
            return source;
        }
        source.facts = m_media.probe(source.visual.file);
        if (!source.facts.hasVideo)
            throw mediaError("No picture in %@.", segment.file);
        const Ticks first = ticksFromSeconds(startOrZero(segment.start));
        // The wanted end is limited by the file's duration, then the span by the video stream,
        // which may start later or end sooner than the file. Either step can leave nothing, which
        // fails the build.
        const Ticks last
            = segment.end ? std::min(ticksFromSeconds(*segment.end), source.facts.duration) : source.facts.duration;
        if (last <= first)
            throw mediaError("%@: the segment is empty.", segment.file);
        TickRange range = intersection(TickRange{first, last - first}, videoRange(source.facts));
        if (range.duration <= 0)
            throw mediaError("%@: the segment is empty.", segment.file);
        // A segment that asks past the end of its pictures keeps the length it asks for: the last frame is held.
        if (segment.end) {
            const Ticks asked = ticksFromSeconds(*segment.end);
            const Ticks picturesEnd = videoRange(source.facts).end();
            if (asked > addTicks(picturesEnd, EditRenderer::kShortSourceTolerance)) {
                // With start 2, pictures ending at 10 and end 14 (in seconds), the span so far is
                // 2 to 10. If 14 lies beyond 10 plus the tolerance, it becomes 12 s long and
                // pastEnd notes 10 and 14; its `false` marks a picture, where addSound writes
                // `true` for sound.
                range.duration = asked - range.start;
                m_timeline.pastEnd.append({source.visual.file, secondsFromTicks(picturesEnd), false, *segment.end});
            }
        }
        source.visual.sourceRange = range;
        source.visual.streamStart = source.facts.videoStart;
        source.visual.size = source.facts.naturalSize;
        source.visual.transform = source.facts.preferredTransform;
        return source;
    }

    static TickRange videoRange(const MediaFacts &facts) { return TickRange{facts.videoStart, facts.videoDuration}; }

    // A file that a preview leaves out (or lays as a gap, on the main track): it is not there.
    [[nodiscard]] bool leftOut(const QString &file) const
    {
        return m_renderer.leavesOutMissingMedia() && !QFileInfo::exists(file);
    }

    // Three passes, because an overlap depends on the length of the next segment: resolve all
    // sources, work out the overlaps, then lay the segments with a running cursor.
    void layMainTrack()
    {
        QList<Source> sources;
        sources.reserve(m_recipe.segments.size());
        for (const EditRecipe::Segment &segment : m_recipe.segments)
            sources.append(resolveSource(segment));

        QList<Visual> visuals;
        for (const Source &source : sources)
            visuals.append(source.visual);
        const QList<double> lengths = EditRenderer::segmentLengths(m_recipe.segments, visuals);
        const qsizetype count = m_recipe.segments.size();
        for (qsizetype index = 0; index < count; ++index) {
            const std::optional<EditRecipe::Transition> &transition = m_recipe.segments[index].transition;
            double overlap = 0;
            if (index + 1 < count && transition && transition->kind != QLatin1String("none")) {
                // Half of each neighbour at most, so a segment's incoming and outgoing transitions
                // together never exceed its length. Segments of 4 s and 0.6 s with the default 0.5
                // s give min(0.5, 2, 0.3) = 0.3 s: the second starts at 3.7 s and the film ends at
                // 4.3 s.
                overlap = std::min({transition->duration.value_or(kDefaultTransition), lengths[index] / 2,
                                    lengths[index + 1] / 2});
                // Also true for NaN, so a duration that is not a number gives a plain cut, as does
                // a negative one.
                if (!(overlap > 0))
                    overlap = 0;
            }
            m_timeline.overlaps.append(overlap);
        }

        const bool mainMuted = m_recipe.isTrackMuted(QString::fromLatin1(lanes::kMain));
        Ticks cursor = 0;
        for (qsizetype index = 0; index < count; ++index) {
            const EditRecipe::Segment &segment = m_recipe.segments[index];
            Source &source = sources[index];
            Visual visual = std::move(source.visual);
            // Only clips get an id, a speed and sound here. Ids run on through the layers, so one
            // id names one clip of the whole timeline.
            if (visual.still.isNull()) {
                visual.id = m_nextVisualId++;
                visual.speed = EditRenderer::segmentSpeed(segment);
                visual.range = TickRange{cursor, scaledDuration(visual.sourceRange.duration, visual.speed)};
                if (!segment.mute.value_or(false) && !mainMuted) {
                    // The sound fades for at least as long as the picture overlaps at either end,
                    // so neighbouring clips cross-fade: an overlap of 0.5 s overrides a fadeIn of
                    // 0.2 s, while a fadeIn of 1 s stays.
                    const double previousOverlap = index > 0 ? m_timeline.overlaps[index - 1] : 0.0;
                    addSound(visual.file, source.facts, visual.sourceRange, cursor, visual.speed, segment.gainDB,
                             std::max(previousOverlap, segment.fadeIn.value_or(0)),
                             std::max(m_timeline.overlaps[index], segment.fadeOut.value_or(0)),
                             segment.role == QStringLiteral("voice"), segment.duckUnder, false, segment.end);
                }
            } else {
                visual.range = TickRange{cursor, visual.sourceRange.duration};
            }
            cursor = subtractTicks(visual.range.end(), ticksFromSeconds(m_timeline.overlaps[index]));
            m_timeline.segments.append(std::move(visual));
        }
        m_timeline.duration = m_timeline.segments.last().range.end();
        // Everything later (the mix's windows, the frames of a render) is laid out along this length.
        if (m_timeline.duration > EditRenderer::kLongestFilm)
            throw EditLabError::media(EditLabTexts::localized(QStringLiteral("The film is longer than 24 hours.")));
    }

    // `sourceRange` and the facts count in the file's time, `at` in the film's. Adds nothing when
    // the file has no sound or its sound lies outside the span. `askedEnd` is passed for main
    // segments only; the sound of layers and cues ends where the stream ends.
    void addSound(const QString &file, const MediaFacts &facts, TickRange sourceRange, Ticks at, double speed,
                  const std::optional<double> &gainDB, double fadeIn, double fadeOut, bool voice,
                  const std::optional<double> &duck, bool leads, const std::optional<double> &askedEnd = {})
    {
        if (!facts.hasAudio)
            return;
        const TickRange stream{facts.audioStart, facts.audioDuration};
        TickRange heard = intersection(sourceRange, stream);
        if (heard.duration <= 0)
            return;
        // A segment asking past the end of its sound is silent from there to its end.
        if (askedEnd && sourceRange.end() > addTicks(stream.end(), EditRenderer::kShortSourceTolerance)) {
            heard.duration = sourceRange.end() - heard.start;
            m_timeline.pastEnd.append({file, secondsFromTicks(stream.end()), true, *askedEnd});
        }
        Sound sound;
        sound.file = file;
        // A sound stream that starts later in the file than the span is heard that much later.
        const Ticks delay = roundedTicks(double(heard.start - sourceRange.start) * (1.0 / speed));
        // A stream starting 1 s into the span, played at speed 2, begins 1 ÷ 2 = 0.5 s after `at`,
        // which keeps sound and picture together.
        sound.range = TickRange{addTicks(at, delay), scaledDuration(heard.duration, speed)};
        sound.sourceRange = heard;
        sound.streamStart = facts.audioStart;
        sound.speed = speed;
        sound.gain = gainDB ? std::min(float(std::pow(10.0, *gainDB / 20.0)), kLoudestGain) : 1.0f;
        sound.fadeIn = fadeIn > 0 ? fadeIn : 0.0;
        sound.fadeOut = fadeOut > 0 ? fadeOut : 0.0;
        sound.voice = voice;
        if (duck)
            sound.duck = float(*duck > 0 ? std::min(*duck, 1.0) : 0.0);
        sound.leads = leads;
        m_timeline.sounds.append(std::move(sound));
    }

    // Layers are tolerant where the main track throws: a still that cannot be read or a file
    // without video is skipped. Entries are keyed by the layer's index in the recipe, so skipped
    // layers do not shift the others and framePlan can look each one up.
    void layLayers()
    {
        if (!m_recipe.layers)
            return;
        const Ticks end = m_timeline.duration;
        const QList<EditRecipe::Layer> &layers = *m_recipe.layers;
        for (qsizetype index = 0; index < layers.size(); ++index) {
            const EditRecipe::Layer &layer = layers[index];
            const Ticks at = ticksFromSeconds(layer.at);
            if (!(at < end))
                continue;
            const QString key = lanes::laneKey(layer);
            const bool muted = m_recipe.isTrackMuted(key);
            // A layer that is only hidden is still laid, since its sound can be heard; framePlan
            // leaves its picture out. Only muted and hidden together make it pointless to open the
            // file.
            if (muted && m_recipe.isTrackHidden(key))
                continue;
            Visual visual;
            visual.file = m_renderer.resolve(layer.file);
            if (leftOut(visual.file))
                continue;
            if (isStillImagePath(layer.file)) {
                std::optional<QImage> image = m_media.still(visual.file);
                if (!image)
                    continue;
                // A still is cut at the film's end: placed at 8 s in a 10 s film, the default 5 s
                // become 2 s. The outer max turns a negative duration into 0.
                const Ticks length = std::max<Ticks>(
                    std::min(subtractTicks(end, at), ticksFromSeconds(layer.duration.value_or(kStillLayerLength))), 0);
                visual.range = TickRange{at, length};
                visual.sourceRange = TickRange{0, length};
                visual.size = image->size();
                visual.still = std::move(*image);
                m_timeline.layers.emplace(index, std::move(visual));
                continue;
            }
            const MediaFacts facts = m_media.probe(visual.file);
            if (!facts.hasVideo)
                continue;
            const double rate = layer.effectiveSpeed();
            const Ticks first = ticksFromSeconds(startOrZero(layer.start));
            Ticks last = layer.end ? std::min(ticksFromSeconds(*layer.end), facts.duration) : facts.duration;
            // The layer ends with the film at the latest.
            const Ticks allowance = roundedTicks(double(subtractTicks(end, at)) * rate);
            // The room left in the film is measured in file time, so it was multiplied by the
            // speed: at 8 s of a 10 s film, a layer at speed 2 may use 4 s of its file.
            if (subtractTicks(last, first) > allowance)
                last = addTicks(first, allowance);
            const TickRange range = intersection(TickRange{first, subtractTicks(last, first)}, videoRange(facts));
            if (range.duration <= 0)
                continue;
            visual.id = m_nextVisualId++;
            visual.range = TickRange{at, scaledDuration(range.duration, rate)};
            visual.sourceRange = range;
            visual.streamStart = facts.videoStart;
            visual.speed = rate;
            visual.size = facts.naturalSize;
            visual.transform = facts.preferredTransform;
            if (!layer.mute.value_or(false) && !muted)
                addSound(visual.file, facts, range, at, rate, layer.gainDB, fadeOrZero(layer.fadeIn),
                         fadeOrZero(layer.fadeOut), false, std::nullopt, false);
            m_timeline.layers.emplace(index, std::move(visual));
        }
    }

    void layCues()
    {
        if (!m_recipe.audio)
            return;
        const Ticks end = m_timeline.duration;
        const QList<EditRecipe::AudioCue> &cues = *m_recipe.audio;
        QList<qsizetype> order(cues.size());
        std::iota(order.begin(), order.end(), qsizetype(0));
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype first, qsizetype second) { return cues[first].at < cues[second].at; });
        for (const qsizetype index : order) {
            const EditRecipe::AudioCue &cue = cues[index];
            const Ticks at = ticksFromSeconds(cue.at);
            if (!(at < end))
                continue;
            if (m_recipe.isTrackMuted(lanes::laneKey(cue)))
                continue;
            const QString file = m_renderer.resolve(cue.file);
            if (leftOut(file))
                continue;
            const MediaFacts facts = m_media.probe(file);
            if (!facts.hasAudio)
                throw mediaError("No sound in %@.", cue.file);
            const double rate = cue.effectiveSpeed();
            const Ticks first = ticksFromSeconds(startOrZero(cue.start));
            // The file position reached when the film ends. A cue at 7 s in a 10 s film, from file
            // second 5 at speed 2, fits up to 5 + 3 × 2 = 11 s, unless its own end or the file's
            // comes first.
            const Ticks fits = addTicks(first, roundedTicks(double(subtractTicks(end, at)) * rate));
            const Ticks last = std::min({cue.end ? ticksFromSeconds(*cue.end) : facts.duration, facts.duration, fits});
            if (last <= addTicks(first, kShortestSpan))
                continue;
            addSound(file, facts, TickRange{first, last - first}, at, rate, cue.gainDB, fadeOrZero(cue.fadeIn),
                     fadeOrZero(cue.fadeOut), cue.role == QStringLiteral("voice"), std::nullopt,
                     cue.leadsDuck.value_or(false));
        }
    }

    void layMusic()
    {
        if (!m_recipe.music || m_recipe.isTrackMuted(QString::fromLatin1(lanes::kMusic)))
            return;
        const EditRecipe::Music &music = *m_recipe.music;
        EditRenderer::MusicBed bed;
        bed.file = m_renderer.resolve(music.file);
        if (leftOut(bed.file))
            return;
        const MediaFacts facts = m_media.probe(bed.file);
        if (!facts.hasAudio)
            throw mediaError("No sound in %@.", music.file);
        const Ticks length = facts.duration;
        // Also bounds the loop below: every tile but the last is as long as the file, so a tiny
        // file would make a huge number of tiles.
        if (length <= kShortestLoop)
            throw mediaError("%@ is too short to loop.", music.file);
        bed.streamStart = facts.audioStart;
        const Ticks end = m_timeline.duration;
        // For a film of 100000 ticks and a file of 40000 the tiles start at 0, 40000 and 80000,
        // the last 20000 long. With 80400 ticks the loop stops after two tiles, since the 400 left
        // are within kShortestSpan.
        for (Ticks covered = 0; covered < end - kShortestSpan;) {
            const Ticks piece = std::min(end - covered, length);
            bed.tiles.append(TickRange{covered, piece});
            covered += piece;
        }
        m_timeline.music = std::move(bed);
    }

    const EditRenderer &m_renderer;
    const EditRecipe &m_recipe;
    TimelineMedia &m_media;
    Timeline m_timeline;
    int m_nextVisualId = 1;
};

} // namespace

// Both ranges must count in the same time. Ranges that do not meet give a duration of 0 at the
// later start, not a negative one, so callers test the duration alone.
TickRange intersection(TickRange first, TickRange second)
{
    const Ticks start = std::max(first.start, second.start);
    const Ticks end = std::min(first.end(), second.end());
    return TickRange{start, end > start ? subtractTicks(end, start) : 0};
}

EditRenderer::EditRenderer(EditRecipe recipe, QString baseFolder, Progress onProgress)
    : m_recipe(std::move(recipe)), m_baseFolder(std::move(baseFolder)), m_onProgress(std::move(onProgress))
{
}

QString EditRenderer::resolve(const QString &file) const
{
    return resolveRecipePath(file, m_baseFolder, QDir::homePath());
}

// Limited to 0.1…8, NaN becoming 0.1, so the result is never 0 and can be divided by. Layers and
// cues take their rate from effectiveSpeed() instead.
double EditRenderer::segmentSpeed(const EditRecipe::Segment &segment)
{
    if (!segment.speed)
        return 1.0;
    const double speed = *segment.speed;
    if (speed > 8)
        return 8;
    return speed >= 0.1 ? speed : 0.1;
}

// Uses sourceRange, not range, so it works before the visuals are placed. 6 s of a clip at speed 2
// last 3 s; a 6 s still stays 6 s whatever its speed. Extra entries in the longer list are
// ignored.
QList<double> EditRenderer::segmentLengths(const QList<EditRecipe::Segment> &segments, const QList<Visual> &sources)
{
    QList<double> lengths;
    const qsizetype count = std::min(segments.size(), sources.size());
    for (qsizetype index = 0; index < count; ++index) {
        const double seconds = secondsFromTicks(sources[index].sourceRange.duration);
        lengths.append(sources[index].still.isNull() ? seconds / segmentSpeed(segments[index]) : seconds);
    }
    return lengths;
}

EditRenderer::Timeline EditRenderer::buildTimeline(TimelineMedia &media) const
{
    return TimelineBuild(*this, media).run();
}

QCoro::Task<EditRenderer::Timeline> EditRenderer::buildTimeline() const
{
    // Carries the worker's result or its error as a value; the error is thrown again in the
    // coroutine, after the await. `timeline` is set when `error` is not, which the last line
    // relies on.
    struct Outcome {
        std::optional<Timeline> timeline;
        std::optional<EditLabError> error;
    };
    // The worker keeps its own copy: the renderer may be gone before the build ends.
    QFuture<Outcome> building = QtConcurrent::run([renderer = *this]() {
        Outcome outcome;
        try {
            FileTimelineMedia media;
            outcome.timeline = renderer.buildTimeline(media);
        } catch (const EditLabError &error) {
            outcome.error = error;
        } catch (const std::exception &error) {
            outcome.error = EditLabError::media(QString::fromUtf8(error.what()));
        }
        return outcome;
    });
    Outcome outcome = co_await building;
    if (outcome.error)
        throw *outcome.error;
    co_return std::move(*outcome.timeline);
}

} // namespace tessary::editlab
