// The clips' frame reader shared by the export and the preview: kept frames found by their time (a preview that
// decoded ahead still finds the frame at the playhead), pictures decoded at a visual's smaller size, and a layer of
// the clip under it, later, shown from the frames the clip's one decoder passed.
#include "Tessary/editlab/render/ClipFrames.h"

#include "tests/editlab/support/TestMediaKit.h"

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

struct ClipFramesRig {
    EditRenderer::Timeline timeline;
    EditLabFramePlan::Content content;

    explicit ClipFramesRig(const QString &clip, QSize size)
    {
        EditRenderer::Visual visual;
        visual.id = 1;
        visual.file = clip;
        visual.range = TickRange{0, ticksFromSeconds(3)};
        visual.sourceRange = visual.range;
        visual.size = size;
        timeline.segments = {visual};
        timeline.duration = visual.range.duration;
        EditLabFramePlan::Picture picture;
        picture.visualId = 1;
        picture.range = visual.range;
        content.main = {picture};
    }
};

Ticks frameAt(int index)
{
    return Ticks(index) * ticksPerSecond / 30;
}

TEST(ClipFrames, KeptFramesAreFoundByTimeAndPicturesComeAtTheVisualSize)
{
    const QString clip = testmedia::codedFrames(30, 3.0, false);
    ASSERT_FALSE(clip.isEmpty());
    ClipFramesRig rig(clip, QSize(32, 18));
    ClipFrames frames(rig.timeline, 2, true, 4);
    EXPECT_EQ(frames.kept(rig.content, frameAt(10)), std::nullopt);
    for (int index = 10; index <= 14; ++index) {
        const SourceFrames decoded = frames.at(rig.content, frameAt(index));
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_EQ(decoded.at(1).size(), QSize(32, 18));
        EXPECT_EQ(testmedia::frameIndexOf(decoded.at(1)), index);
    }
    // Four kept: 11 to 14; the frame at 12 is among them, 10 is not.
    const std::optional<SourceFrames> twelve = frames.kept(rig.content, frameAt(12) + 100);
    ASSERT_TRUE(twelve);
    EXPECT_EQ(testmedia::frameIndexOf(twelve->at(1)), 12);
    EXPECT_EQ(frames.kept(rig.content, frameAt(10)), std::nullopt);
    // Within a scrub's tolerance the nearest kept frame serves.
    EXPECT_EQ(testmedia::frameIndexOf(frames.at(rig.content, frameAt(15), frameAt(2)).at(1)), 14);

    // The export's reader keeps its natural size and one frame.
    ClipFrames whole(rig.timeline);
    EXPECT_EQ(whole.at(rig.content, frameAt(5)).at(1).size(), QSize(64, 36));
    (void)whole.at(rig.content, frameAt(6));
    EXPECT_EQ(whole.kept(rig.content, frameAt(5) + 100), std::nullopt);
}

// The clip from 0 s to 3 s as the main picture and again as a layer from 1 s to 3 s showing its first 2 s: the layer
// shows each frame 1 s after the main picture.
struct LaggingLayerRig {
    EditRenderer::Timeline timeline;
    EditLabFramePlan::Content content;

    LaggingLayerRig(const QString &clip, QSize size)
    {
        EditRenderer::Visual main;
        main.id = 1;
        main.file = clip;
        main.range = TickRange{0, ticksFromSeconds(3)};
        main.sourceRange = main.range;
        main.size = size;
        EditRenderer::Visual layer = main;
        layer.id = 2;
        layer.range = TickRange{ticksFromSeconds(1), ticksFromSeconds(2)};
        layer.sourceRange = TickRange{0, ticksFromSeconds(2)};
        timeline.segments = {main};
        timeline.layers = {{0, layer}};
        timeline.duration = main.range.duration;
        EditLabFramePlan::Picture picture;
        picture.visualId = 1;
        picture.range = main.range;
        content.main = {picture};
        picture.visualId = 2;
        picture.range = layer.range;
        content.layers = {picture};
    }
};

TEST(ClipFrames, ALayerOfTheClipUnderItShowsTheFramesItsOneDecoderPassedAsItsOwnDecoderWould)
{
    const QString clip = testmedia::codedFrames(30, 3.0, false);
    ASSERT_FALSE(clip.isEmpty());
    const QSize preview(32, 18);
    struct Case {
        const char *name;
        QSize layerSize;
    };
    // The layer at the clip's picture size takes the main picture's own conversions; at another size its own.
    for (const Case &which : {Case{"same size", preview}, Case{"smaller", QSize(16, 10)}}) {
        SCOPED_TRACE(which.name);
        LaggingLayerRig rig(clip, preview);
        rig.timeline.layers.at(0).size = which.layerSize;
        ClipFrames frames(rig.timeline, 2, true, 4, true);
        VideoFrameSource reference(clip, 2, which.layerSize);
        for (int index = 0; index < 90; ++index) {
            const SourceFrames shown = frames.at(rig.content, frameAt(index));
            ASSERT_EQ(testmedia::frameIndexOf(shown.at(1)), index);
            if (index < 30) {
                EXPECT_FALSE(shown.contains(2));
                continue;
            }
            ASSERT_TRUE(shown.contains(2)) << index;
            const std::optional<VideoFrame> own = reference.frameAt(frameAt(index - 30));
            ASSERT_TRUE(own);
            EXPECT_EQ(shown.at(2), own->image) << "frame " << index;
            EXPECT_EQ(frames.openDecoders(), 1u) << "frame " << index;
        }
    }

    // Started past the layer's start (a seek), the main picture's decoder never passed the layer's frames: the layer
    // decodes on its own until the frames it wants are among those passed (from the key frame at 40 the seek to 45
    // landed on), then lets its decoder go.
    LaggingLayerRig rig(clip, preview);
    ClipFrames frames(rig.timeline, 2, true, 4, true);
    for (int index = 45; index < 90; ++index) {
        const SourceFrames shown = frames.at(rig.content, frameAt(index));
        EXPECT_EQ(testmedia::frameIndexOf(shown.at(1)), index);
        EXPECT_EQ(testmedia::frameIndexOf(shown.at(2)), index - 30);
        EXPECT_EQ(frames.openDecoders(), index < 70 ? 2u : 1u) << "frame " << index;
    }
    // Back to an earlier time: the layer's frames are not kept, its own decoder again.
    EXPECT_EQ(testmedia::frameIndexOf(frames.at(rig.content, frameAt(50)).at(2)), 20);
    EXPECT_EQ(frames.openDecoders(), 2u);
}

TEST(ClipFrames, TheExportsLayerOfTheClipUnderItTakesThePlanesTheOneDecoderPassed)
{
    const QString clip = testmedia::codedFrames(30, 3.0, false);
    ASSERT_FALSE(clip.isEmpty());
    LaggingLayerRig rig(clip, QSize(64, 36));
    ClipFrames frames(rig.timeline);
    DecodedPictureConverter converter;
    for (int index = 0; index < 90; ++index) {
        const std::optional<DecodedPicture> main = frames.decodedAt(1, frameAt(index));
        ASSERT_TRUE(main);
        EXPECT_EQ(testmedia::frameIndexOf(converter.convert(*main)->image), index);
        if (index < 30)
            continue;
        const std::optional<DecodedPicture> layer = frames.decodedAt(2, frameAt(index));
        ASSERT_TRUE(layer) << index;
        EXPECT_EQ(layer->time, frameAt(index - 30));
        EXPECT_EQ(testmedia::frameIndexOf(converter.convert(*layer)->image), index - 30);
        EXPECT_EQ(frames.openDecoders(), 1u) << "frame " << index;
    }
    // A converted frame of the layer comes from the same planes.
    EXPECT_EQ(testmedia::frameIndexOf(frames.at(rig.content, frameAt(89)).at(2)), 59);
}

TEST(ClipFrames, TheNextKeyFrameIsWhereEveryOpenClipOnScreenHasReachedItsOwn)
{
    // Key frames every 20 frames; the layer shows the clip 30 frames late, so its key frames fall between the main
    // picture's on the timeline (its source frame 20 at timeline frame 50).
    const QString clip = testmedia::codedFrames(30, 3.0, false, 20);
    ASSERT_FALSE(clip.isEmpty());
    LaggingLayerRig rig(clip, QSize(32, 18));
    ClipFrames frames(rig.timeline, 2, true, 4, true);
    EXPECT_EQ(frames.keyFrameAtOrAfter(rig.content, frameAt(45)), std::nullopt); // no decoder open yet
    (void)frames.at(rig.content, frameAt(44));
    struct Case {
        int at;
        std::optional<int> key;
    };
    const Case cases[] = {
        {20, 20}, // the main picture alone, on a key frame
        {21, 40},
        {45, 60}, // the main picture's 60 is after the layer's 50
        {62, 80}, // the layer's 70 before the main picture's 80
        {81, 90}, // past the main picture's last key frame the layer's 60, at the end of both
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at);
        const std::optional<Ticks> key = frames.keyFrameAtOrAfter(rig.content, frameAt(c.at));
        ASSERT_EQ(key.has_value(), c.key.has_value());
        if (key)
            EXPECT_EQ(*key, frameAt(*c.key));
    }

    // At twice the speed the clip's frame 40 shows at timeline frame 20.
    ClipFramesRig fast(clip, QSize(32, 18));
    fast.timeline.segments[0].speed = 2;
    fast.timeline.segments[0].range.duration = ticksFromSeconds(1.5);
    fast.content.main[0].range = fast.timeline.segments[0].range;
    ClipFrames fastFrames(fast.timeline, 2, true);
    (void)fastFrames.at(fast.content, frameAt(3));
    EXPECT_EQ(fastFrames.keyFrameAtOrAfter(fast.content, frameAt(11)), frameAt(20));
}

} // namespace
} // namespace tessary::editlab
