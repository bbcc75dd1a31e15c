// The render timeline over a table of files: messages, main-track lengths and overlaps, the sounds of clips, the
// layer, cue and music passes, the 24-hour refusal; and one build from generated files.
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/render/EditRenderer.h"
#include "Tessary/editlab/render/TimelineMedia.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace tessary::editlab {
namespace {

using Timeline = EditRenderer::Timeline;

// Files by resolved path; every probe and still read is recorded.
class TableMedia final : public TimelineMedia {
public:
    MediaFacts probe(const QString &path) override
    {
        // Recorded before the lookup, so that an attempt on an unlisted file counts as opening it
        // too.
        opened.append(path);
        const auto found = files.find(path);
        // An unlisted file throws, and the message holds the resolved path. Tests rely on this to
        // tell the media's own failure from the messages the renderer words with the recipe's
        // text.
        if (found == files.end())
            throw EditLabError::media(QStringLiteral("missing ") + path);
        return found->second;
    }
    std::optional<QImage> still(const QString &path) override
    {
        opened.append(path);
        const auto found = stills.find(path);
        // Unlike probe(), an unlisted picture is answered with nothing instead of an exception,
        // which leaves it to the renderer to word the failure.
        if (found == stills.end())
            return std::nullopt;
        return found->second;
    }

    // Lists a clip whose picture and sound both cover the whole length from 0. Tests that need
    // streams with other bounds change the stored facts afterwards.
    void clip(const QString &name, double seconds, bool withSound = true)
    {
        MediaFacts facts;
        facts.duration = ticksFromSeconds(seconds);
        facts.hasVideo = true;
        facts.naturalSize = QSize(1920, 1080);
        facts.videoDuration = facts.duration;
        facts.hasAudio = withSound;
        facts.audioDuration = withSound ? facts.duration : 0;
        files[base + name] = facts;
    }
    void sound(const QString &name, double seconds)
    {
        // The picture fields keep their defaults, which is what makes the renderer treat the file
        // as having sound only.
        MediaFacts facts;
        facts.duration = ticksFromSeconds(seconds);
        facts.hasAudio = true;
        facts.audioDuration = facts.duration;
        files[base + name] = facts;
    }
    void picture(const QString &name, QSize size = QSize(800, 600))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::green);
        // Pictures go into their own table and never into the probed files. A renderer that probed
        // a still would get the "missing" exception, so a successful build shows that it took the
        // still path.
        stills[base + name] = image;
    }

    // The folder the files are listed in.
    QString base = QStringLiteral("/m/");
    // Both tables are keyed by the full path, so the folder must be set before a file is added;
    // changing it later does not move entries already listed.
    std::map<QString, MediaFacts> files;
    std::map<QString, QImage> stills;
    // Paths in the order they were asked for, from both calls. It grows over several builds, so a
    // test that cares about one build clears it first.
    QStringList opened;
};

EditRecipe::Segment timelineSegment(const QString &file)
{
    EditRecipe::Segment segment;
    segment.file = file;
    return segment;
}

EditRecipe::Transition transitionOf(const QString &kind, std::optional<double> duration = std::nullopt)
{
    return EditRecipe::Transition{kind, duration};
}

// Builds with "/m" as the recipe's folder, so that a plain name such as a.mp4 resolves to
// /m/a.mp4, the key under which the table lists it.
Timeline buildWith(TableMedia &media, const EditRecipe &recipe)
{
    return EditRenderer(recipe, QStringLiteral("/m")).buildTimeline(media);
}

// Returns the message of a build that is expected to fail, and checks that the error is of the
// media case. A build that succeeds gives "(built)", so the caller's comparison fails with a
// readable text instead of passing silently.
QString buildError(TableMedia &media, const EditRecipe &recipe)
{
    try {
        (void)buildWith(media, recipe);
    } catch (const EditLabError &error) {
        EXPECT_EQ(error.errorCase(), EditLabError::Case::media);
        return error.message();
    }
    return QStringLiteral("(built)");
}

double seconds(Ticks ticks)
{
    return secondsFromTicks(ticks);
}

TEST(RenderTimeline, FailuresCarryTheirMessagesWithTheRecipeText)
{
    TableMedia media;
    media.clip(QStringLiteral("a.mp4"), 4);
    media.sound(QStringLiteral("voice.m4a"), 4);
    media.sound(QStringLiteral("blip.wav"), 0.5);
    media.clip(QStringLiteral("silent.mp4"), 4, false);

    EXPECT_EQ(buildError(media, EditRecipe{}), QStringLiteral("The recipe has no segments."));
    // A recipe without segments has to be refused before any file is touched.
    EXPECT_TRUE(media.opened.isEmpty());

    EditRecipe recipe;
    // This name is in neither table. Its extension makes it a still, so the message is about
    // reading it and not the exception a probe would throw.
    recipe.segments = {timelineSegment(QStringLiteral("photo.png"))};
    EXPECT_EQ(buildError(media, recipe), QStringLiteral("Cannot read photo.png."));
    recipe.segments = {timelineSegment(QStringLiteral("voice.m4a"))};
    EXPECT_EQ(buildError(media, recipe), QStringLiteral("No picture in voice.m4a."));

    EditRecipe::Segment late = timelineSegment(QStringLiteral("a.mp4"));
    // The file is 4 s long, so a start at 4 s leaves nothing. The second case, with start and end
    // both at 2 s, is empty although it lies inside the file.
    late.start = 4;
    recipe.segments = {late};
    EXPECT_EQ(buildError(media, recipe), QStringLiteral("a.mp4: the segment is empty."));
    late.start = 2;
    late.end = 2;
    recipe.segments = {late};
    EXPECT_EQ(buildError(media, recipe), QStringLiteral("a.mp4: the segment is empty."));

    recipe.segments = {timelineSegment(QStringLiteral("a.mp4"))};
    EditRecipe::AudioCue cue;
    // The file exists and has a picture, but a cue needs sound. A main segment without sound is
    // accepted, as later tests show; a cue is not.
    cue.file = QStringLiteral("silent.mp4");
    cue.at = 1;
    recipe.audio = QList<EditRecipe::AudioCue>{cue};
    EXPECT_EQ(buildError(media, recipe), QStringLiteral("No sound in silent.mp4."));

    // The silent cue has to go, since it alone would keep failing the build before the music could
    // be judged.
    recipe.audio.reset();
    // Half a second is below the length the renderer agrees to repeat. The tiling test further
    // down uses 0.6 s, which is accepted.
    recipe.music = EditRecipe::Music{QStringLiteral("blip.wav"), {}, {}, {}, {}};
    EXPECT_EQ(buildError(media, recipe), QStringLiteral("blip.wav is too short to loop."));
    recipe.music = EditRecipe::Music{QStringLiteral("silent.mp4"), {}, {}, {}, {}};
    EXPECT_EQ(buildError(media, recipe), QStringLiteral("No sound in silent.mp4."));
    // A file that cannot be opened ends the build with the media layer's own message.
    recipe.music = EditRecipe::Music{QStringLiteral("gone.mp3"), {}, {}, {}, {}};
    EXPECT_EQ(buildError(media, recipe), QStringLiteral("missing /m/gone.mp3"));
}

TEST(RenderTimeline, StillsLastTheirSpanAndClipsTheirRangeOverTheirSpeed)
{
    TableMedia media;
    media.picture(QStringLiteral("a.png"));
    media.clip(QStringLiteral("long.mp4"), 100);
    const struct {
        std::optional<double> start;
        std::optional<double> end;
        std::optional<double> speed;
        // A still lasts 3 s unless told otherwise, and a start is taken off that: from 1 s it
        // lasts 2 s. An end before the start gives the minimum of 0.1 s instead of an error. Speed
        // has no effect, so 0.5 to 2 s at half speed still lasts 1.5 s.
        double length;
    } stills[] = {{{}, {}, {}, 3}, {1, {}, {}, 2}, {2, 1, {}, 0.1}, {{}, {}, 4, 3}, {0.5, 2, 0.5, 1.5}};
    for (const auto &row : stills) {
        EditRecipe::Segment segment = timelineSegment(QStringLiteral("a.png"));
        segment.start = row.start;
        segment.end = row.end;
        segment.speed = row.speed;
        EditRecipe recipe;
        recipe.segments = {segment};
        const Timeline timeline = buildWith(media, recipe);
        EXPECT_DOUBLE_EQ(seconds(timeline.duration), row.length);
        EXPECT_TRUE(timeline.segments[0].isStill());
        EXPECT_EQ(timeline.segments[0].size, QSize(800, 600));
    }
    // A TIFF under its short name is a still too, never a clip to open.
    media.picture(QStringLiteral("scan.tif"));
    EditRecipe scanned;
    scanned.segments = {timelineSegment(QStringLiteral("scan.tif"))};
    const Timeline scan = buildWith(media, scanned);
    // The file is listed only as a picture, so a probe would have thrown and ended the build
    // before this line.
    EXPECT_TRUE(scan.segments[0].isStill());
    EXPECT_DOUBLE_EQ(seconds(scan.duration), 3);
    const struct {
        std::optional<double> speed;
        double length;
    } speeds[] = {{{}, 10}, {20, 10.0 / 8}, {0, 100}, {0.01, 100}, {2, 5}, {8, 1.25}};
    for (const auto &row : speeds) {
        EditRecipe::Segment segment = timelineSegment(QStringLiteral("long.mp4"));
        segment.start = 10;
        segment.end = 20;
        segment.speed = row.speed;
        EditRecipe recipe;
        recipe.segments = {segment};
        const Timeline timeline = buildWith(media, recipe);
        EXPECT_DOUBLE_EQ(seconds(timeline.duration), row.length) << row.speed.value_or(-1);
        // The source range stays in file time, 10 s from 10 s, whatever the speed. Only the place
        // on the timeline is stretched or shortened.
        EXPECT_EQ(timeline.segments[0].sourceRange, (TickRange{ticksFromSeconds(10), ticksFromSeconds(10)}));
    }
}

TEST(RenderTimeline, ClipRangesStartInThePictureStreamAndKeepTheEndTheyAsk)
{
    TableMedia media;
    media.clip(QStringLiteral("a.mp4"), 6);
    // The picture stream covers 1…5 s of the file.
    MediaFacts &facts = media.files[QStringLiteral("/m/a.mp4")];
    // Only the picture stream is narrowed. The sound still covers 0 to 6 s, so the two streams end
    // at different times and each can be reported separately.
    facts.videoStart = ticksFromSeconds(1);
    facts.videoDuration = ticksFromSeconds(4);
    EditRecipe::Segment segment = timelineSegment(QStringLiteral("a.mp4"));
    // A start before the first picture is moved up to it, here from -3 s to 1 s. Without that the
    // segment would begin with time that has no frame.
    segment.start = -3;
    EditRecipe recipe;
    recipe.segments = {segment};

    // Without an end the segment runs to the end of the pictures, and nothing is past it.
    Timeline timeline = buildWith(media, recipe);
    EXPECT_EQ(timeline.segments[0].sourceRange, (TickRange{ticksFromSeconds(1), ticksFromSeconds(4)}));
    EXPECT_EQ(timeline.segments[0].streamStart, ticksFromSeconds(1));
    EXPECT_EQ(timeline.segments[0].id, 1);
    EXPECT_DOUBLE_EQ(seconds(timeline.duration), 4);
    EXPECT_TRUE(timeline.pastEnd.isEmpty());

    // Asked past them it keeps its length (the last frame is held), noted once; within the tolerance it is cut.
    recipe.segments[0].end = 50;
    timeline = buildWith(media, recipe);
    EXPECT_EQ(timeline.segments[0].sourceRange, (TickRange{ticksFromSeconds(1), ticksFromSeconds(49)}));
    EXPECT_DOUBLE_EQ(seconds(timeline.duration), 49);
    // Its sound (0…6 s of the file) is heard to the end and silent from there to the segment's end.
    EXPECT_EQ(timeline.pastEnd, (QList<EditRenderer::ShortSource>{{QStringLiteral("/m/a.mp4"), 5.0, false, 50.0},
                                                                  {QStringLiteral("/m/a.mp4"), 6.0, true, 50.0}}));
    ASSERT_EQ(timeline.sounds.size(), 1);
    // The sound keeps the full 49 s of the segment, not just the part that can be heard, so it
    // stays aligned with the picture it belongs to.
    EXPECT_EQ(timeline.sounds[0].range, (TickRange{0, ticksFromSeconds(49)}));
    // Only 0.2 s past the last picture, which is close enough to be cut to 5 s. The length returns
    // to 4 s and nothing is noted.
    recipe.segments[0].end = 5.2;
    timeline = buildWith(media, recipe);
    EXPECT_EQ(timeline.segments[0].sourceRange, (TickRange{ticksFromSeconds(1), ticksFromSeconds(4)}));
    EXPECT_TRUE(timeline.pastEnd.isEmpty());
    // A start past the file's end leaves nothing to show.
    recipe.segments[0].start = 7;
    recipe.segments[0].end = 9;
    EXPECT_THROW((void)buildWith(media, recipe), EditLabError);
}

TEST(RenderTimeline, OverlapsFollowTheTransitionsAndStillsOverlapToo)
{
    TableMedia media;
    media.clip(QStringLiteral("one.mp4"), 1);
    media.clip(QStringLiteral("three.mp4"), 3);
    media.clip(QStringLiteral("four.mp4"), 4);
    media.picture(QStringLiteral("p.png"));
    const struct {
        QStringList files;
        std::optional<EditRecipe::Transition> transition;
        // The expected overlaps have one entry per segment, in seconds. A "none" transition
        // ignores its duration, a missing duration means 0.5 s and a negative one gives 0. Two
        // seconds asked between clips of 1 s and 3 s come down to 0.5 s, half of the shorter clip.
        QList<double> overlaps;
    } rows[] = {
        {{QStringLiteral("three.mp4"), QStringLiteral("four.mp4")}, transitionOf(QStringLiteral("none"), 2), {0, 0}},
        {{QStringLiteral("one.mp4"), QStringLiteral("three.mp4")}, transitionOf(QStringLiteral("dissolve"), 2),
         {0.5, 0}},
        {{QStringLiteral("three.mp4"), QStringLiteral("four.mp4")}, transitionOf(QStringLiteral("wipe")), {0.5, 0}},
        {{QStringLiteral("three.mp4"), QStringLiteral("four.mp4")}, transitionOf(QStringLiteral("wipe"), -1), {0, 0}},
        {{QStringLiteral("three.mp4"), QStringLiteral("four.mp4"), QStringLiteral("three.mp4")},
         transitionOf(QStringLiteral("dissolve"), 1), {1, 1, 0}},
        {{QStringLiteral("p.png"), QStringLiteral("p.png")}, transitionOf(QStringLiteral("dissolve"), 1), {1, 0}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.files.join(QLatin1Char(' ')).toStdString());
        EditRecipe recipe;
        for (const QString &file : row.files) {
            EditRecipe::Segment segment = timelineSegment(file);
            // The last segment gets the transition as well, although nothing follows it. That is
            // why each expected list ends in 0.
            segment.transition = row.transition;
            recipe.segments.append(segment);
        }
        const Timeline timeline = buildWith(media, recipe);
        EXPECT_EQ(timeline.overlaps, row.overlaps);
        ASSERT_EQ(timeline.segments.size(), row.files.size());
        // Each clip begins before its predecessor ends by exactly the overlap. With lengths 3, 4
        // and 3 s and overlaps of 1 s, the clips start at 0, 2 and 5 s.
        for (qsizetype index = 1; index < timeline.segments.size(); ++index)
            EXPECT_EQ(timeline.segments[index].range.start,
                      timeline.segments[index - 1].range.end() - ticksFromSeconds(row.overlaps[index - 1]));
    }
}

TEST(RenderTimeline, MainSoundsFollowMuteGainDuckAndFades)
{
    TableMedia media;
    media.clip(QStringLiteral("a.mp4"), 4);
    media.clip(QStringLiteral("b.mp4"), 4);
    media.clip(QStringLiteral("quiet.mp4"), 4, false);
    EditRecipe::Segment first = timelineSegment(QStringLiteral("a.mp4"));
    // 20 dB would be a factor of 10, but the gain is limited to 4. The duck value of 1.5 is
    // likewise limited to 1, and the second segment's -0.2 is raised to 0.
    first.gainDB = 20;
    first.duckUnder = 1.5;
    first.role = QStringLiteral("voice");
    first.transition = transitionOf(QStringLiteral("dissolve"), 1);
    EditRecipe::Segment second = timelineSegment(QStringLiteral("b.mp4"));
    second.gainDB = -6;
    second.duckUnder = -0.2;
    second.fadeOut = 2;
    // This clip has no sound stream and sets no options, so it takes its place among the pictures
    // without adding a sound or failing the build.
    EditRecipe::Segment third = timelineSegment(QStringLiteral("quiet.mp4"));
    EditRecipe recipe;
    recipe.segments = {first, second, third};
    const Timeline timeline = buildWith(media, recipe);
    ASSERT_EQ(timeline.sounds.size(), 2);
    const EditRenderer::Sound &a = timeline.sounds[0];
    EXPECT_FLOAT_EQ(a.gain, 4.0f);
    EXPECT_EQ(a.duck, 1.0f);
    EXPECT_TRUE(a.voice);
    EXPECT_FALSE(a.leads);
    EXPECT_DOUBLE_EQ(a.fadeIn, 0);
    // The first segment sets no fades of its own. The 1 s dissolve fades its sound out and the
    // next one in, which makes the two cross over the overlap.
    EXPECT_DOUBLE_EQ(a.fadeOut, 1);
    const EditRenderer::Sound &b = timeline.sounds[1];
    // -6 dB as a factor is 10^(-6/20), about 0.501.
    EXPECT_NEAR(b.gain, 0.501, 0.001);
    EXPECT_EQ(b.duck, 0.0f);
    EXPECT_FALSE(b.voice);
    EXPECT_DOUBLE_EQ(b.fadeIn, 1);
    // The 2 s comes from the segment itself, as no overlap follows the second clip.
    EXPECT_DOUBLE_EQ(b.fadeOut, 2);
    EXPECT_EQ(b.range, timeline.segments[1].range);
    EXPECT_EQ(b.file, QStringLiteral("/m/b.mp4"));

    // A muted segment and a muted main lane keep every picture and lose the sound.
    recipe.segments[0].mute = true;
    Timeline muted = buildWith(media, recipe);
    EXPECT_EQ(muted.segments.size(), 3);
    ASSERT_EQ(muted.sounds.size(), 1);
    EXPECT_EQ(muted.sounds[0].file, QStringLiteral("/m/b.mp4"));
    // The segment's own mute is removed first, so that the empty sound list below can only come
    // from the muted lane.
    recipe.segments[0].mute.reset();
    recipe.tracks = QMap<QString, EditRecipe::TrackState>{{QStringLiteral("main"), {{}, {}, true}}};
    muted = buildWith(media, recipe);
    EXPECT_EQ(muted.segments.size(), 3);
    EXPECT_TRUE(muted.sounds.isEmpty());
}

TEST(RenderTimeline, ASoundStartingLaterInTheFileIsHeardAtTheMatchingTime)
{
    TableMedia media;
    media.clip(QStringLiteral("a.mp4"), 10);
    MediaFacts &facts = media.files[QStringLiteral("/m/a.mp4")];
    // The sound stream begins one second into the file and runs to its end at 10 s, while the
    // picture starts at 0.
    facts.audioStart = ticksFromSeconds(1);
    facts.audioDuration = ticksFromSeconds(9);
    // The wait before the sound is measured in film time, so it shrinks with the speed: 1 s at
    // normal speed, 0.5 s at double speed. The 9 s of sound likewise last 9 s or 4.5 s. Without
    // the delay the sound would run ahead of the picture.
    for (const auto &[speed, delay] : {std::pair{1.0, 1.0}, std::pair{2.0, 0.5}}) {
        EditRecipe::Segment segment = timelineSegment(QStringLiteral("a.mp4"));
        segment.speed = speed;
        EditRecipe recipe;
        recipe.segments = {segment};
        const Timeline timeline = buildWith(media, recipe);
        ASSERT_EQ(timeline.sounds.size(), 1);
        EXPECT_DOUBLE_EQ(seconds(timeline.sounds[0].range.start), delay);
        EXPECT_DOUBLE_EQ(seconds(timeline.sounds[0].range.duration), 9 / speed);
        // The source range is in file time and is therefore the same for both speeds.
        EXPECT_EQ(timeline.sounds[0].sourceRange, (TickRange{ticksFromSeconds(1), ticksFromSeconds(9)}));
        EXPECT_EQ(timeline.sounds[0].streamStart, ticksFromSeconds(1));
    }
}

// Gives a film of an exact length for the tests of layers, cues and music. It is a single still,
// whose end alone sets the length, and it has no sound, so every sound found in the timeline comes
// from what the test added.
EditRecipe filmOf(TableMedia &media, double seconds)
{
    // Lists the picture on every call, which only replaces the same entry, so a test may ask for
    // several films from one table.
    media.picture(QStringLiteral("film.png"));
    EditRecipe::Segment segment = timelineSegment(QStringLiteral("film.png"));
    segment.end = seconds;
    EditRecipe recipe;
    recipe.segments = {segment};
    return recipe;
}

EditRecipe::Layer layerOf(const QString &file, double at)
{
    EditRecipe::Layer layer;
    layer.file = file;
    layer.at = at;
    return layer;
}

TEST(RenderTimeline, LayerLanesHideAndMuteAsTheirKeysSay)
{
    TableMedia media;
    media.clip(QStringLiteral("l.mp4"), 4);
    const struct {
        std::optional<qint64> track;
        // A layer without a track belongs to lane 1, and so does any track below 1, such as 0 or
        // -3. The lane key has to use the same rule, or hiding and muting would miss those layers.
        QString key;
    } keys[] = {{{}, QStringLiteral("layer.1")}, {0, QStringLiteral("layer.1")}, {1, QStringLiteral("layer.1")},
                {-3, QStringLiteral("layer.1")}, {4, QStringLiteral("layer.4")}};
    for (const auto &row : keys) {
        SCOPED_TRACE(row.track.value_or(-99));
        // The four combinations of the lane's switches with what should remain. Hiding alone keeps
        // both picture and sound in the timeline, since a hidden lane is still heard; the frame
        // plan is where its picture is left out. Only a lane both hidden and muted contributes
        // nothing.
        const struct {
            bool hidden;
            bool muted;
            bool picture;
            bool sound;
        } flags[] = {{false, false, true, true}, {true, false, true, true}, {false, true, true, false},
                     {true, true, false, false}};
        for (const auto &flag : flags) {
            EditRecipe recipe = filmOf(media, 10);
            EditRecipe::Layer layer = layerOf(QStringLiteral("l.mp4"), 1);
            layer.track = row.track;
            recipe.layers = QList<EditRecipe::Layer>{layer};
            recipe.tracks
                = QMap<QString, EditRecipe::TrackState>{{row.key, {std::nullopt, flag.hidden, flag.muted}}};
            const Timeline timeline = buildWith(media, recipe);
            EXPECT_EQ(timeline.layers.count(0), flag.picture ? 1u : 0u) << flag.hidden << flag.muted;
            EXPECT_EQ(timeline.sounds.size(), flag.sound ? 1 : 0) << flag.hidden << flag.muted;
        }
    }
    EditRecipe recipe = filmOf(media, 10);
    EditRecipe::Layer quiet = layerOf(QStringLiteral("l.mp4"), 1);
    // Muting the layer itself works like muting its lane: the picture stays and the sound goes.
    quiet.mute = true;
    recipe.layers = QList<EditRecipe::Layer>{quiet};
    const Timeline timeline = buildWith(media, recipe);
    EXPECT_EQ(timeline.layers.size(), 1u);
    EXPECT_TRUE(timeline.sounds.isEmpty());
}

TEST(RenderTimeline, LayersEndWithTheFilmAndLeftOutLayersLeaveGaps)
{
    TableMedia media;
    // The upper-case extension must be recognised as a still. The file is not in the probed table,
    // so taking it for a clip would end the build.
    media.picture(QStringLiteral("logo.PNG"));
    media.clip(QStringLiteral("l.mp4"), 30);
    media.sound(QStringLiteral("song.mp3"), 30);
    // A still layer lasts 5 s by default. Placed at 18 s of a 20 s film it is cut to the remaining
    // 2 s, and at 20 s there is no room left, so it is dropped without an error.
    const std::pair<double, std::optional<double>> stills[] = {{3, 5}, {18, 2}, {20, std::nullopt}};
    for (const auto &[at, length] : stills) {
        EditRecipe recipe = filmOf(media, 20);
        recipe.layers = QList<EditRecipe::Layer>{layerOf(QStringLiteral("logo.PNG"), at)};
        const Timeline timeline = buildWith(media, recipe);
        ASSERT_EQ(timeline.layers.size(), length ? 1u : 0u) << at;
        if (length) {
            EXPECT_DOUBLE_EQ(seconds(timeline.layers.at(0).range.duration), *length);
            EXPECT_TRUE(timeline.layers.at(0).isStill());
        }
    }

    EditRecipe recipe = filmOf(media, 10);
    EditRecipe::Layer fast = layerOf(QStringLiteral("l.mp4"), 8);
    // Two seconds of film remain after 8 s, and at double speed they use up 4 s of the file.
    fast.speed = 2;
    recipe.layers
        = QList<EditRecipe::Layer>{fast, layerOf(QStringLiteral("song.mp3"), 1), layerOf(QStringLiteral("l.mp4"), 2)};
    const Timeline timeline = buildWith(media, recipe);
    ASSERT_EQ(timeline.layers.size(), 2u);
    // The keys are positions in the recipe, so the skipped layer leaves key 1 empty instead of
    // moving the next one down. The frame plan needs this to match each visual with its recipe
    // layer.
    EXPECT_EQ(timeline.layers.count(0), 1u);
    EXPECT_EQ(timeline.layers.count(2), 1u);
    const EditRenderer::Visual &layer = timeline.layers.at(0);
    EXPECT_EQ(layer.sourceRange, (TickRange{0, ticksFromSeconds(4)}));
    EXPECT_EQ(layer.range, (TickRange{ticksFromSeconds(8), ticksFromSeconds(2)}));
    EXPECT_EQ(layer.id, 1);
    // Ids count only the layers that were laid: the third layer of the recipe gets 2, although its
    // key is also 2 and the skipped layer came before it.
    EXPECT_EQ(timeline.layers.at(2).id, 2);
    EXPECT_EQ(timeline.layers.at(2).range.end(), ticksFromSeconds(10));
    // The clip layers' sounds follow in layer order; the film keeps its length.
    ASSERT_EQ(timeline.sounds.size(), 2);
    EXPECT_EQ(timeline.sounds[0].range, layer.range);
    EXPECT_EQ(timeline.duration, ticksFromSeconds(10));
}

EditRecipe::AudioCue cueOf(const QString &file, double at)
{
    EditRecipe::AudioCue cue;
    cue.file = file;
    cue.at = at;
    return cue;
}

TEST(RenderTimeline, CuesArePlacedInTimeOrderAndCutAtTheFilmEnd)
{
    TableMedia media;
    for (const QString &name : {QStringLiteral("c1.wav"), QStringLiteral("c2.wav"), QStringLiteral("c3.wav")})
        media.sound(name, 4);
    EditRecipe recipe = filmOf(media, 10);
    EditRecipe::AudioCue leader = cueOf(QStringLiteral("c1.wav"), 5);
    // Both flags are set on this cue only, so the checks below can follow it to its new place
    // after sorting.
    leader.leadsDuck = true;
    leader.role = QStringLiteral("voice");
    recipe.audio = QList<EditRecipe::AudioCue>{leader, cueOf(QStringLiteral("c2.wav"), 2), cueOf(QStringLiteral("c3.wav"), 5)};
    Timeline timeline = buildWith(media, recipe);
    ASSERT_EQ(timeline.sounds.size(), 3);
    // The cue at 2 s comes first although it is second in the recipe. The other two both start at
    // 5 s and keep their recipe order.
    EXPECT_EQ(timeline.sounds[0].file, QStringLiteral("/m/c2.wav"));
    EXPECT_EQ(timeline.sounds[1].file, QStringLiteral("/m/c1.wav"));
    EXPECT_TRUE(timeline.sounds[1].voice);
    EXPECT_TRUE(timeline.sounds[1].leads);
    EXPECT_EQ(timeline.sounds[2].file, QStringLiteral("/m/c3.wav"));
    EXPECT_FALSE(timeline.sounds[2].leads);

    // At 9 s of a 10 s film at half speed, half a second of the file fits; 0.01 s or less is left out.
    EditRecipe::AudioCue slow = cueOf(QStringLiteral("c1.wav"), 9);
    // One second of film is left, and at half speed it holds only 0.5 s of the file.
    slow.speed = 0.5;
    EditRecipe::AudioCue late = cueOf(QStringLiteral("c2.wav"), 9.995);
    EditRecipe::AudioCue past = cueOf(QStringLiteral("c3.wav"), 1);
    // The file is 4 s long, so nothing is left from 4 s on. For a cue this means it is left out
    // quietly, while an empty main segment ends the build.
    past.start = 4;
    // The last cue starts exactly at the film's end and its file is not listed. Opening it would
    // throw, so the build only succeeds if such a cue is dropped before its file is looked at.
    recipe.audio = QList<EditRecipe::AudioCue>{slow, late, past, cueOf(QStringLiteral("gone.wav"), 10)};
    timeline = buildWith(media, recipe);
    ASSERT_EQ(timeline.sounds.size(), 1);
    EXPECT_EQ(timeline.sounds[0].sourceRange, (TickRange{0, ticksFromSeconds(0.5)}));
    EXPECT_EQ(timeline.sounds[0].range, (TickRange{ticksFromSeconds(9), ticksFromSeconds(1)}));
}

TEST(RenderTimeline, CueLanesFollowRoleAndTrackAndMutedLanesAreNeverOpened)
{
    TableMedia media;
    media.sound(QStringLiteral("v.wav"), 4);
    const struct {
        std::optional<QString> role;
        std::optional<qint64> track;
        // Without a track, the role "voice" goes to lane 0 and anything else to lane 1. The
        // comparison is case-sensitive, so "Voice" is an ordinary sound. A negative track is
        // raised to 0, and an explicit track moves the lane without changing whether the cue
        // counts as voice.
        QString key;
        bool voice;
    } rows[] = {{QStringLiteral("voice"), {}, QStringLiteral("audio.0"), true},
                {QStringLiteral("Voice"), {}, QStringLiteral("audio.1"), false},
                {{}, {}, QStringLiteral("audio.1"), false},
                {QStringLiteral("sfx"), -2, QStringLiteral("audio.0"), false},
                {QStringLiteral("voice"), 3, QStringLiteral("audio.3"), true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key.toStdString());
        EditRecipe recipe = filmOf(media, 10);
        EditRecipe::AudioCue cue = cueOf(QStringLiteral("v.wav"), 1);
        cue.role = row.role;
        cue.track = row.track;
        recipe.audio = QList<EditRecipe::AudioCue>{cue};
        Timeline timeline = buildWith(media, recipe);
        ASSERT_EQ(timeline.sounds.size(), 1);
        EXPECT_EQ(timeline.sounds[0].voice, row.voice);
        recipe.tracks = QMap<QString, EditRecipe::TrackState>{{row.key, {{}, {}, true}}};
        // The second build puts an unlisted file in the muted lane, next to a cue that can be
        // opened. If the muted lane were read, the build would throw instead of returning.
        recipe.audio = QList<EditRecipe::AudioCue>{cue, cueOf(QStringLiteral("v.wav"), 2)};
        recipe.audio->first().file = QStringLiteral("missing.wav");
        // Starts the record afresh, so the check below speaks only about the build with the muted
        // lane.
        media.opened.clear();
        timeline = buildWith(media, recipe);
        EXPECT_FALSE(media.opened.contains(QStringLiteral("/m/missing.wav")));
    }
}

// A preview lays a main-track segment whose file is not there as a gap of its length, where the film's background
// shows: the length the project keeps for the file (else the stand-in), trimmed and at its speed; the clips around it
// keep their places and their sounds, and the missing file is never opened. A film's render refuses it.
TEST(RenderTimeline, APreviewLaysAMissingMainTrackClipAsAGapOfItsLength)
{
    QTemporaryDir folder;
    TableMedia media;
    // The table has to list files under the temporary folder, and this must happen before the
    // clips are added because their keys are formed from it.
    media.base = folder.path() + u'/';
    // Empty files are enough: they only have to be present on disk, while lengths and streams come
    // from the table. b.mp4 is neither created nor listed.
    for (const char *name : {"a.mp4", "c.mp4"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    media.clip(QStringLiteral("a.mp4"), 2);
    media.clip(QStringLiteral("c.mp4"), 3);
    EditRecipe recipe;
    EditRecipe::Segment gone = timelineSegment(QStringLiteral("b.mp4"));
    gone.start = 1;
    gone.speed = 2;
    recipe.segments = {timelineSegment(QStringLiteral("a.mp4")), gone, timelineSegment(QStringLiteral("c.mp4"))};
    const struct {
        const char *name;
        std::optional<QMap<QString, double>> kept;
        double gap;
    } cases[] = {
        {"its length kept", QMap<QString, double>{{QStringLiteral("b.mp4"), 9}}, 4},
        {"no length kept: 5 s", std::nullopt, 2},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        recipe.mediaLengths = test.kept;
        EditRenderer preview(recipe, folder.path());
        // Leaving out missing media has to be switched on. The renderer at the end of this test
        // does not set it, and for it the same recipe must fail.
        preview.setLeavesOutMissingMedia(true);
        media.opened.clear();
        const Timeline timeline = preview.buildTimeline(media);
        ASSERT_EQ(timeline.segments.size(), 3);
        const EditRenderer::Visual &gap = timeline.segments[1];
        EXPECT_TRUE(gap.isStill());
        // The gap begins at 2 s, where a.mp4 ends, and c.mp4 follows right after it. The film is
        // therefore 2 + 3 s plus the gap.
        EXPECT_EQ(gap.range, (TickRange{ticksFromSeconds(2), ticksFromSeconds(test.gap)}));
        EXPECT_EQ(gap.still.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(timeline.segments[2].range.start, ticksFromSeconds(2 + test.gap));
        EXPECT_EQ(timeline.duration, ticksFromSeconds(5 + test.gap));
        // One sound each from a.mp4 and c.mp4; the gap adds none.
        EXPECT_EQ(timeline.sounds.size(), 2);
        EXPECT_FALSE(media.opened.contains(folder.filePath(QStringLiteral("b.mp4"))));
    }
    try {
        (void)EditRenderer(recipe, folder.path()).buildTimeline(media);
        // Reached only when no exception was thrown, which would mean that a render had silently
        // skipped a clip.
        ADD_FAILURE() << "a film was built without its clip";
    } catch (const EditLabError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("missing ") + folder.filePath(QStringLiteral("b.mp4")));
    }
}

TEST(RenderTimeline, MusicIsTiledFromTheStartAndCutAtTheFilmEnd)
{
    TableMedia media;
    media.sound(QStringLiteral("short.mp3"), 0.6);
    media.sound(QStringLiteral("long.mp3"), 40);
    EditRecipe recipe = filmOf(media, 2);
    recipe.music = EditRecipe::Music{QStringLiteral("short.mp3"), {}, {}, {}, {}};
    Timeline timeline = buildWith(media, recipe);
    ASSERT_TRUE(timeline.music);
    // 0.6 s is 28800 ticks, at 48000 ticks to the second, and the 2 s film is 96000. Three whole
    // tiles reach 86400, and the fourth is cut to the 9600 ticks that remain, or 0.2 s. Each tile
    // starts where the one before ends, so there is no silence between them.
    const QList<TickRange> expected{{0, 28800}, {28800, 28800}, {57600, 28800}, {86400, 9600}};
    EXPECT_EQ(timeline.music->tiles, expected);
    // Music is kept apart from the list of sounds, so a film with music only has an empty list.
    EXPECT_TRUE(timeline.sounds.isEmpty());

    recipe = filmOf(media, 30);
    recipe.music = EditRecipe::Music{QStringLiteral("long.mp3"), {}, {}, {}, {}};
    timeline = buildWith(media, recipe);
    ASSERT_TRUE(timeline.music);
    // Music longer than the film needs one tile, cut at the film's end.
    EXPECT_EQ(timeline.music->tiles, (QList<TickRange>{{0, ticksFromSeconds(30)}}));

    recipe.music = EditRecipe::Music{QStringLiteral("missing.mp3"), {}, {}, {}, {}};
    // With the music lane muted the missing file must not be opened, for that would make the whole
    // build fail over something nobody hears.
    recipe.tracks = QMap<QString, EditRecipe::TrackState>{{QStringLiteral("music"), {{}, {}, true}}};
    media.opened.clear();
    timeline = buildWith(media, recipe);
    EXPECT_FALSE(timeline.music);
    EXPECT_FALSE(media.opened.contains(QStringLiteral("/m/missing.mp3")));
}

TEST(RenderTimeline, AFilmLongerThanADayIsRefused)
{
    TableMedia media;
    EXPECT_EQ(buildError(media, filmOf(media, 24 * 3600 + 1)), QStringLiteral("The film is longer than 24 hours."));
    // 1e300 seconds is far beyond what an integer tick count can hold. It has to be limited before
    // the conversion, as an out-of-range conversion from double is undefined in C++, and then be
    // refused like any film that is too long.
    EXPECT_EQ(buildError(media, filmOf(media, 1e300)), QStringLiteral("The film is longer than 24 hours."));
    // Exactly 24 hours is still allowed; the limit itself is included.
    EXPECT_EQ(buildWith(media, filmOf(media, 24 * 3600)).duration, EditRenderer::kLongestFilm);

    // Items far before the film's start saturate instead of overflowing.
    media.clip(QStringLiteral("l.mp4"), 4);
    media.sound(QStringLiteral("c.wav"), 4);
    EditRecipe recipe = filmOf(media, 10);
    // Two layers, one a still and one a clip, so that both ways of placing a layer meet the
    // extreme start time.
    recipe.layers = QList<EditRecipe::Layer>{layerOf(QStringLiteral("film.png"), -1e300), layerOf(QStringLiteral("l.mp4"), -1e300)};
    recipe.audio = QList<EditRecipe::AudioCue>{cueOf(QStringLiteral("c.wav"), -1e300)};
    const Timeline timeline = buildWith(media, recipe);
    EXPECT_EQ(timeline.layers.size(), 2u);
    // Items placed far before the start must not shift or lengthen the film.
    EXPECT_EQ(timeline.duration, ticksFromSeconds(10));
}

// The build's message, or none when it built: QCoro's waitFor cannot carry an exception out of its loop.
QCoro::Task<std::optional<QString>> timelineFailure(EditRenderer renderer)
{
    // The renderer was taken by value, so it lives in the coroutine's own frame and remains valid
    // while the build is awaited, even when the caller passed a temporary.
    std::optional<QString> message;
    try {
        // The task is held in a local so that it outlives the wait. Awaiting it inside the try
        // block is what brings an error from the build into the handler.
        auto building = renderer.buildTimeline();
        (void)co_await building;
    } catch (const EditLabError &error) {
        message = error.message();
    }
    co_return message;
}

TEST(RenderTimeline, BuildsFromGeneratedFilesOffTheCallingThread)
{
    // Three real files: one with sound, one without sound that is marked as turned by 90 degrees,
    // and one whose sound starts late. They last 2, 3 and 2 s, which gives the 7 s checked below.
    const QString clip = testmedia::codedFrames(10, 2, true);
    const QString turned = testmedia::rotated(testmedia::codedFrames(10, 3, false), 90);
    // Picture from 0 s, sound from 0.5 s of the file.
    const QString offset = testmedia::makeMedia(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=gray:s=64x36:r=10:d=2"), QStringLiteral("-itsoffset"), QStringLiteral("0.5"),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1.5"), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-c:a"),
         QStringLiteral("flac")},
        QStringLiteral("mkv"));
    const QString voice = testmedia::tone(300, 0.3, 48000, 1, 1);
    EditRecipe recipe;
    recipe.segments = {timelineSegment(clip), timelineSegment(turned), timelineSegment(offset)};
    recipe.audio = QList<EditRecipe::AudioCue>{cueOf(voice, 1)};
    const Timeline timeline = QCoro::waitFor(EditRenderer(recipe, QStringLiteral("/")).buildTimeline());

    ASSERT_EQ(timeline.segments.size(), 3);
    // Lengths read from encoded files can differ slightly from those asked for, so they are
    // compared with a tolerance, unlike the exact values of the table tests.
    EXPECT_NEAR(seconds(timeline.duration), 7, 0.05);
    // The size stays as stored, 64 by 36, and the turn is carried by the transform alone. Mapping
    // the picture through it gives 36 by 64; swapping the size as well would turn it twice.
    EXPECT_EQ(timeline.segments[1].size, QSize(64, 36));
    EXPECT_EQ(timeline.segments[1].transform.mapRect(QRect(QPoint(0, 0), timeline.segments[1].size)).size(),
              QSize(36, 64));
    ASSERT_EQ(timeline.sounds.size(), 3);
    EXPECT_EQ(timeline.sounds[0].file, clip);
    // The turned clip has no sound, so the second sound belongs to the third segment. The cue
    // comes after all the sounds of the main track.
    EXPECT_EQ(timeline.sounds[1].file, offset);
    // The late sound has to keep its half second of delay relative to its own segment, not to the
    // start of the film.
    EXPECT_NEAR(seconds(timeline.sounds[1].range.start - timeline.segments[2].range.start), 0.5, 0.03);
    EXPECT_EQ(timeline.sounds[2].file, voice);
    EXPECT_NEAR(seconds(timeline.sounds[2].range.duration), 1, 0.01);

    // A file with sound only, used as a main segment, has to fail in the same way with real media
    // as with the table. The message repeats the recipe's text, which here is the full path.
    recipe.segments = {timelineSegment(voice)};
    EXPECT_EQ(QCoro::waitFor(timelineFailure(EditRenderer(recipe, QStringLiteral("/")))),
              QStringLiteral("No picture in ") + voice + QLatin1Char('.'));
}

} // namespace
} // namespace tessary::editlab
